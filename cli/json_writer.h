// JsonObject: one JSON object built field by field and written as one line,
// the form of every --json result of clipmill-cli (JSON Lines: one object per
// line on standard output). The one writer of JSON in the program.
//
// Strings are written as valid UTF-8 JSON: '"', '\' and control characters
// are escaped, valid UTF-8 passes as it is, and each byte that is no valid
// UTF-8 becomes U+FFFD. Since that loses a file name in a legacy encoding,
// Name() adds, for such a name only, a second field "KEY_bytes" holding the
// name's bytes in hexadecimal (two lower-case digits a byte), from which the
// exact name can be made again. Real numbers that are not finite are null.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

class JsonObject {
 public:
  // Each adds the field `key` (a fixed ASCII name) and returns the object.
  JsonObject& String(const char* key, const std::string& text);
  // A file name: String, and "KEY_bytes" when the name is no valid UTF-8.
  JsonObject& Name(const char* key, const std::string& name);
  JsonObject& Number(const char* key, int64_t number);
  JsonObject& Real(const char* key, double number);
  JsonObject& Bool(const char* key, bool value);
  // `json`: a value already written (an object's Text(), JsonArray).
  JsonObject& Raw(const char* key, const std::string& json);

  // The object, "{...}", on one line.
  std::string Text() const { return "{" + body_ + "}"; }

 private:
  void Key(const char* key);
  std::string body_;
};

// `text` as a JSON string, quotes included (see the rules above).
std::string JsonString(const std::string& text);
// True when `text` is valid UTF-8 throughout.
bool IsValidUtf8(const std::string& text);
// An array of values already written, "[a,b]".
std::string JsonArray(const std::vector<std::string>& values);
// Writes `object` and a line break to standard output at once, and flushes.
void PrintJsonLine(const JsonObject& object);

}  // namespace cli
