/*
 * Reads and writes single values of the settings store through the platform's registry calls,
 * under the per-user or the machine-wide root. Each call opens the key, acts and closes it again,
 * keeping no handle between calls. Settings hands out one function-local static RegistryValue per
 * setting; the language setting lives under its own key, apart from the converter's three.
 */
#include "texts/registry_value.h"

namespace ui {
namespace {
constexpr size_t kLongestText = 100;
constexpr char kConverterKey[] = "Software\\Kovo Computer Products\\RUV Izadaveve";
constexpr char kLanguageKey[] = "Software\\Kovo Computer Products\\Montage";
}  // namespace

using namespace platform;

// `read` starts at the buffer's size; the byte count the query leaves in it is not passed on, only
// whether the query succeeded.
bool RegistryValue::Load(void* buffer, uint32_t size) const {
  HKEY key = nullptr;
  if (RegOpenKeyA(perUser_ ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, keyPath_, &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  uint32_t read = size;
  const LONG result =
      RegQueryValueExA(key, valueName_, nullptr, nullptr, static_cast<uint8_t*>(buffer), &read);
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

bool RegistryValue::Store(const uint8_t* data, uint32_t size) const {
  HKEY key = nullptr;
  const HKEY root = perUser_ ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  if (RegOpenKeyA(root, keyPath_, &key) != ERROR_SUCCESS &&
      RegCreateKeyA(root, keyPath_, &key) != ERROR_SUCCESS) {
    return false;
  }
  const LONG result = RegSetValueExA(key, valueName_, 0, kind_, data, size);
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

bool RegistryValue::StoreText(const std::string& text) const {
  // The limit counts characters without the terminator, so a 100-character text is written as 101
  // bytes.
  if (text.size() > kLongestText) return false;
  return Store(reinterpret_cast<const uint8_t*>(text.c_str()),
               static_cast<uint32_t>(text.size() + 1));
}

bool RegistryValue::StoreNumber(uint32_t value) const {
  // Least significant byte first, the order in which a REG_DWORD is stored: 0x01020304 is written
  // as 04 03 02 01.
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return Store(bytes, 4);
}

const RegistryValue& Settings::Mode() {
  static const RegistryValue value(true, kConverterKey, "Mode", REG_DWORD);
  return value;
}
const RegistryValue& Settings::LastDirectory() {
  static const RegistryValue value(true, kConverterKey, "LastDirectory", REG_SZ);
  return value;
}
const RegistryValue& Settings::LastOutputDir() {
  static const RegistryValue value(true, kConverterKey, "LastOutputDir", REG_SZ);
  return value;
}
const RegistryValue& Settings::Language() {
  static const RegistryValue value(true, kLanguageKey, "Language", REG_SZ);
  return value;
}

}  // namespace ui
