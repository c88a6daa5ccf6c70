// RegistryValue: one stored setting of the desktop program in the settings store,
// with the key path, value name and kind it lives at, and the size limits
// the converter keeps to. Settings holds the four the converter uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/storage/registry.h"

namespace ui {

class RegistryValue {
 public:
  RegistryValue(bool perUser, const char* keyPath, const char* valueName, uint32_t kind)
      : perUser_(perUser), keyPath_(keyPath), valueName_(valueName), kind_(kind) {}

  // Reads a text of at most `maxLength` characters: the stored bytes up to
  // the first zero (the value may carry its terminating zero or not). None
  // when the value is missing or longer than `maxLength` + 1 bytes.
  std::optional<std::string> LoadText(size_t maxLength) const;
  // Reads a number stored in 4 little-endian bytes (a shorter value counts
  // its missing high bytes as zero). None when missing or over 4 bytes.
  std::optional<uint32_t> LoadNumber() const;
  // Writes a text with its terminating zero; a text of more than 100
  // characters is not written (false; the previous value stays).
  bool StoreText(const std::string& text) const;
  bool StoreNumber(uint32_t value) const;

 private:
  // Reads the value into `buffer` of `size` bytes; false when it is missing
  // or larger than the buffer.
  bool Load(void* buffer, uint32_t size) const;
  bool Store(const uint8_t* data, uint32_t size) const;

  bool perUser_;
  const char* keyPath_;
  const char* valueName_;
  uint32_t kind_;
};

// The converter's four settings, and the longest texts read from them.
struct Settings {
  static constexpr size_t kLongestFolder = 255;      // LastDirectory, LastOutputDir
  static constexpr size_t kLongestLanguageTag = 79;  // Language

  static const RegistryValue& Mode();           // REG_DWORD, the mode index
  static const RegistryValue& LastDirectory();  // REG_SZ, the input file dialog's folder
  static const RegistryValue& LastOutputDir();  // REG_SZ, the output file dialog's folder
  static const RegistryValue& Language();       // REG_SZ, "ENG", "GER" or "FRE"
};

}  // namespace ui
