/*
 * Reads and writes the converter's settings as registry values, and turns a window placement into
 * text and back. Each Settings accessor returns one function-local static RegistryValue, built on
 * its first call, naming a per-user key, a value and its type. Load and Store open the key on each
 * access, Store creating it when it is missing.
 */
#include "converter-ui/settings.h"

#include <algorithm>
#include <cstdio>

namespace ui {
namespace {
constexpr size_t kLongestText = 100;
constexpr char kConverterKey[] = "Software\\Kovo Computer Products\\RUV Izadaveve";
constexpr char kLanguageKey[] = "Software\\Kovo Computer Products\\Montage";
constexpr int kLargestSide = 100000;  // no screen is wider; more is damage
}  // namespace

using namespace platform;

std::string WindowPlacement::ToText() const {
  char text[Settings::kLongestPlacement + 1];
  std::snprintf(text, sizeof text, "%d %d %d %d %d", x, y, width, height, maximised ? 1 : 0);
  return text;
}

std::optional<WindowPlacement> WindowPlacement::FromText(const std::string& text) {
  WindowPlacement place;
  int flag = 0;
  int end = 0;
  // %n records how many characters were read, so text with anything after the fifth number is
  // refused; "10 20 640 480 1" parses to a maximised 640x480 placement at 10,20.
  if (std::sscanf(text.c_str(), "%d %d %d %d %d%n", &place.x, &place.y, &place.width, &place.height,
                  &flag, &end) != 5 ||
      static_cast<size_t>(end) != text.size()) {
    return std::nullopt;
  }
  // Sides must be from 1 to kLargestSide and the flag 0 or 1; "0 0 0 480 0" or a flag of 2 gives
  // nothing.
  if (place.width <= 0 || place.height <= 0 || place.width > kLargestSide ||
      place.height > kLargestSide || (flag != 0 && flag != 1)) {
    return std::nullopt;
  }
  place.maximised = flag == 1;
  return place;
}

bool RegistryValue::Load(void* buffer, uint32_t size) const {
  ScopedKey key;
  if (RegOpenKeyA(perUser_ ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, keyPath_, key.Receive()) !=
      ERROR_SUCCESS) {
    return false;
  }
  // read carries the buffer's size in and the bytes read out; a value longer than the buffer fails
  // the query.
  uint32_t read = size;
  return RegQueryValueExA(key.get(), valueName_, nullptr, nullptr, static_cast<uint8_t*>(buffer),
                          &read) == ERROR_SUCCESS;
}

std::optional<std::string> RegistryValue::LoadText(size_t maxLength) const {
  std::string text(maxLength + 1, '\0');
  if (!Load(text.data(), static_cast<uint32_t>(text.size()))) return std::nullopt;
  // The buffer has one byte more than maxLength; the text ends at the first zero byte or at
  // maxLength, whichever comes first.
  text.resize(std::min(text.find('\0'), maxLength));
  return text;
}

std::optional<uint32_t> RegistryValue::LoadNumber() const {
  uint8_t bytes[4] = {};
  if (!Load(bytes, sizeof bytes)) return std::nullopt;
  // Little-endian: bytes 2, 1, 0, 0 give 258.
  return static_cast<uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16) |
         static_cast<uint32_t>(bytes[3]) << 24;
}

bool RegistryValue::Store(const uint8_t* data, uint32_t size) const {
  ScopedKey key;
  const HKEY root = perUser_ ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  // An existing key is opened; only when that fails is it created.
  if (RegOpenKeyA(root, keyPath_, key.Receive()) != ERROR_SUCCESS &&
      RegCreateKeyA(root, keyPath_, key.Receive()) != ERROR_SUCCESS) {
    return false;
  }
  return RegSetValueExA(key.get(), valueName_, 0, kind_, data, size) == ERROR_SUCCESS;
}

bool RegistryValue::StoreText(const std::string& text) const {
  if (text.size() > kLongestText) return false;
  // The size includes the terminating zero, which LoadText looks for; text over kLongestText
  // characters is not stored.
  return Store(reinterpret_cast<const uint8_t*>(text.c_str()),
               static_cast<uint32_t>(text.size() + 1));
}

bool RegistryValue::StoreNumber(uint32_t value) const {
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
const RegistryValue& Settings::Placement() {
  static const RegistryValue value(true, kConverterKey, "Placement", REG_SZ);
  return value;
}
const RegistryValue& Settings::Language() {
  static const RegistryValue value(true, kLanguageKey, "Language", REG_SZ);
  return value;
}

}  // namespace ui
