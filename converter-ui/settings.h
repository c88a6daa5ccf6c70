// RegistryValue: one stored setting of the desktop program in the settings store,
// with the key path, value name and kind it lives at, and the size limits
// the converter keeps to. Settings holds the five the converter uses;
// WindowPlacement is the main window's place as one of them stores it.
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

// Where the main window was when it last closed: its normal frame-less
// geometry, and whether it was maximised. Stored as the text
// "x y width height maximised", the last 1 or 0.
struct WindowPlacement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool maximised = false;

  std::string ToText() const;
  // None unless `text` holds five numbers, a positive size and a last 0 or 1.
  static std::optional<WindowPlacement> FromText(const std::string& text);
};

// The converter's settings, and the longest texts read from them.
struct Settings {
  static constexpr size_t kLongestFolder = 255;      // LastDirectory, LastOutputDir
  static constexpr size_t kLongestLanguageTag = 79;  // Language
  static constexpr size_t kLongestPlacement = 60;    // Placement

  static const RegistryValue& Mode();           // REG_DWORD, the mode index
  static const RegistryValue& LastDirectory();  // REG_SZ, the input file dialog's folder
  static const RegistryValue& LastOutputDir();  // REG_SZ, the output file dialog's folder
  static const RegistryValue& Language();       // REG_SZ, "ENG", "GER" or "FRE"
  static const RegistryValue& Placement();      // REG_SZ, WindowPlacement's text
};

}  // namespace ui
