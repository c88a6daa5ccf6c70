/*
 * Builds JSON by appending to strings. JsonObject keeps its fields so far in body_ without braces,
 * Key puts the comma and quoted name before each value, and Text adds the braces, so objects nest
 * through Raw and JsonArray. Strings go through JsonString, which walks the text one UTF-8
 * sequence at a time with Utf8SequenceAt.
 */
#include "cli/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "cli/terminal_text.h"

namespace cli {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

bool IsValidUtf8(const std::string& text) {
  uint32_t code = 0;
  // Utf8SequenceAt gives the length of the sequence at i, or 0 where none starts; a single 0 makes
  // the whole text invalid.
  for (size_t i = 0; i < text.size();) {
    const size_t length = Utf8SequenceAt(text, i, &code);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string JsonString(const std::string& text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char byte = bytes[i];
    uint32_t code = 0;
    const size_t length = Utf8SequenceAt(text, i, &code);
    // Only the one bad byte is replaced and the scan resumes at the next, so a cut sequence of two
    // bytes becomes two U+FFFD, as the test expects.
    if (length == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is no UTF-8
      ++i;
      continue;
    }
    if (length > 1) {
      out.append(text, i, length);
    } else if (byte == '"') {
      out += "\\\"";
    } else if (byte == '\\') {
      out += "\\\\";
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\u00";
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0xF];
    } else {
      out += static_cast<char>(byte);
    }
    i += length;
  }
  return out + "\"";
}

std::string JsonArray(const std::vector<std::string>& values) {
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) out += (i == 0 ? "" : ",") + values[i];
  return out + "]";
}

void JsonObject::Key(const char* key) {
  // A comma goes before every field but the first, which is known by body_ being empty.
  if (!body_.empty()) body_ += ',';
  body_ += JsonString(key);
  body_ += ':';
}

JsonObject& JsonObject::String(const char* key, const std::string& text) {
  Key(key);
  body_ += JsonString(text);
  return *this;
}

JsonObject& JsonObject::Name(const char* key, const std::string& name) {
  String(key, name);
  // The String field always comes first; the hex field follows only for invalid UTF-8.
  if (!IsValidUtf8(name)) {
    std::string hex;
    for (const char c : name) {
      const auto byte = static_cast<unsigned char>(c);
      hex += kHexDigits[byte >> 4];
      hex += kHexDigits[byte & 0xF];
    }
    String((std::string(key) + "_bytes").c_str(), hex);
  }
  return *this;
}

JsonObject& JsonObject::Number(const char* key, int64_t number) {
  Key(key);
  body_ += std::to_string(number);
  return *this;
}

JsonObject& JsonObject::Real(const char* key, double number) {
  Key(key);
  if (!std::isfinite(number)) {
    body_ += "null";
    return *this;
  }
  char text[64];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, number);
  body_.append(text, end.ptr);
  return *this;
}

JsonObject& JsonObject::Bool(const char* key, bool value) {
  Key(key);
  body_ += value ? "true" : "false";
  return *this;
}

JsonObject& JsonObject::Raw(const char* key, const std::string& json) {
  Key(key);
  body_ += json;
  return *this;
}

void PrintJsonLine(const JsonObject& object) {
  const std::string line = object.Text() + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace cli
