/*
 * Reads registry values and subkey names through the platform registry calls, turns a whole key
 * tree into one text that depends only on its content, and converts value types and data between
 * stored bytes and command-line text. ReadValue asks for a value's size before its bytes.
 * ReadValues and SubKeyNames enumerate by index until the first failing call. CanonicalTree walks
 * the tree with them, using a stack of opened keys. TypeName and ShowData produce text, and
 * ParseTypeName and ParseData go the other way, though not for every type.
 */
#include "kovoreg/values.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kovoreg {

using namespace platform;

// Queries twice: first with a null buffer to learn the size, then into a buffer of that size.
std::optional<Value> ReadValue(HKEY key, const std::string& name, LONG* result) {
  Value value;
  value.name = name;
  uint32_t size = 0;
  *result = RegQueryValueExA(key, name.c_str(), nullptr, &value.type, nullptr, &size);
  if (*result != ERROR_SUCCESS) return std::nullopt;
  value.data.resize(size);
  *result = RegQueryValueExA(key, name.c_str(), nullptr, &value.type, value.data.data(), &size);
  if (*result != ERROR_SUCCESS) return std::nullopt;
  // The size is passed by address and read back, so the bytes are trimmed to whatever the second
  // query reports.
  value.data.resize(size);
  return value;
}

std::vector<Value> ReadValues(HKEY key) {
  std::vector<Value> values;
  std::string name;
  // Indexes 0, 1, 2… until the first non-success. A value that enumerates but then cannot be read
  // is skipped, and its result code is dropped.
  for (uint32_t i = 0; RegEnumValue(key, i, &name) == ERROR_SUCCESS; ++i) {
    LONG result = ERROR_SUCCESS;
    if (auto value = ReadValue(key, name, &result)) values.push_back(*value);
  }
  return values;
}

std::vector<std::string> SubKeyNames(HKEY key) {
  std::vector<std::string> names;
  std::string name;
  for (uint32_t i = 0; RegEnumKey(key, i, &name) == ERROR_SUCCESS; ++i) names.push_back(name);
  return names;
}

std::string CanonicalTree(HKEY top) {
  const auto byName = [](const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  };
  std::string text;
  // Keys still to write, with their depths and names: a stack, not
  // recursion. A key is written as its depth and name, so that the text of
  // a deep tree grows with the number of keys, not with their path lengths.
  struct Pending {
    ScopedKey owned;  // none for `top`, which the caller owns
    HKEY key;
    size_t depth;
    std::string name;
  };
  std::vector<Pending> pending;
  // The top key has no owned handle, depth 0 and an empty name, so its header is "[0:]".
  pending.push_back({ScopedKey(), top, 0, ""});
  while (!pending.empty()) {
    // Moved out before pop_back, which destroys the element.
    auto [owned, key, depth, keyName] = std::move(pending.back());
    pending.pop_back();
    // For example, a key named Run at depth 2 gives the line "[2:Run]".
    text += "[" + std::to_string(depth) + ":" + keyName + "]\n";
    std::vector<Value> values = ReadValues(key);
    std::sort(values.begin(), values.end(),
              [&](const Value& a, const Value& b) { return byName(a.name, b.name); });
    for (const Value& value : values) {
      // The name's length comes first so that a name containing spaces or colons cannot run into
      // the type. For example, name "ab", type 4 and bytes 01 00 give "2:ab 4 0100".
      text += std::to_string(value.name.size()) + ":" + value.name + " " +
              std::to_string(value.type) + " ";
      for (uint8_t byte : value.data) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", byte);
        text += two;
      }
      text += "\n";
    }
    std::vector<std::string> names = SubKeyNames(key);
    std::sort(names.begin(), names.end(), byName);
    // Pushed in reverse sorted order so that the stack pops them in ascending order. For children
    // A, B, C, A pops first, and A's own children are pushed above B, so each subtree is written
    // before its next sibling.
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
      ScopedKey child;
      // A subkey that fails to open is left out of the text, together with everything below it.
      if (RegOpenKeyA(key, name->c_str(), child.Receive()) == ERROR_SUCCESS) {
        // Taken before `child` is moved into the entry.
        const HKEY childKey = child.get();
        pending.push_back({std::move(child), childKey, depth + 1, *name});
      }
    }
  }
  return text;
}

std::string TypeName(uint32_t type) {
  switch (type) {
    case REG_SZ:
      return "REG_SZ";
    case REG_DWORD:
      return "REG_DWORD";
    case REG_BINARY:
      return "REG_BINARY";
    case REG_NONE:
      return "REG_NONE";
    default:
      return "REG_" + std::to_string(type);
  }
}

// Accepts only these three names, so "REG_NONE" and the "REG_<number>" form from TypeName give
// none.
std::optional<uint32_t> ParseTypeName(const std::string& name) {
  if (name == "REG_SZ") return REG_SZ;
  if (name == "REG_DWORD") return REG_DWORD;
  if (name == "REG_BINARY") return REG_BINARY;
  return std::nullopt;
}

std::string ShowData(const Value& value) {
  // Text stops at the first zero byte, so the stored terminator and anything after it are not
  // shown.
  if (value.type == REG_SZ) {
    std::string text(value.data.begin(), value.data.end());
    const size_t zero = text.find('\0');
    return zero == std::string::npos ? text : text.substr(0, zero);
  }
  // A DWORD whose data is not exactly four bytes falls through to hex. Bytes 78 56 34 12 read
  // little-endian as 0x12345678.
  if (value.type == REG_DWORD && value.data.size() == 4) {
    const uint32_t v = value.data[0] | value.data[1] << 8 | value.data[2] << 16 |
                       static_cast<uint32_t>(value.data[3]) << 24;
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", v);
    return text;
  }
  // Every other type, including REG_BINARY, is shown as uppercase hex with two digits per byte.
  std::string hex;
  for (uint8_t byte : value.data) {
    char two[3];
    std::snprintf(two, sizeof two, "%02X", byte);
    hex += two;
  }
  return hex;
}

std::optional<std::vector<uint8_t>> ParseData(uint32_t type, const std::string& text) {
  std::vector<uint8_t> data;
  if (type == REG_SZ) {
    data.assign(text.begin(), text.end());
    // A terminating zero is stored, so "ab" becomes 61 62 00.
    data.push_back(0);
    return data;
  }
  if (type == REG_DWORD) {
    // Empty text stands for zero: four zero bytes.
    if (text.empty()) return std::vector<uint8_t>(4, 0);
    char* end = nullptr;
    // Base 0 accepts "0x10" as hex, "16" as decimal, and a leading 0 as octal.
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    // Rejected when no digits were read, when characters follow the number, when it is above 32
    // bits, or when it starts with '-', which strtoull would otherwise wrap to a large value.
    if (end == text.c_str() || *end != '\0' || v > 0xFFFFFFFFull || text[0] == '-')
      return std::nullopt;
    // Little-endian: 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return data;
  }
  if (type == REG_BINARY) {
    // Odd lengths are refused because each byte needs two digits.
    if (text.size() % 2 != 0) return std::nullopt;
    for (size_t i = 0; i < text.size(); i += 2) {
      char* end = nullptr;
      const std::string two = text.substr(i, 2);
      const long v = std::strtol(two.c_str(), &end, 16);
      // strtol alone would take "+f" or " f" as a single digit, so a sign or space in the first
      // position is refused. "0x" stops at the x and fails the end check.
      if (*end != '\0' || two[0] == '-' || two[0] == '+' || two[0] == ' ') return std::nullopt;
      data.push_back(static_cast<uint8_t>(v));
    }
    return data;
  }
  // Types other than these three cannot be parsed.
  return std::nullopt;
}

}  // namespace kovoreg
