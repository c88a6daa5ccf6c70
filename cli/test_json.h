// TestJson: a small, strict JSON reader for the tests of clipmill-cli's
// --json output, so that they check fields by parsing rather than by
// matching text. It reads one value (objects, arrays, strings with every
// escape, numbers, true, false, null) and fails on anything else, trailing
// bytes included. Test code only.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cli::test {

// A parsed value in which only the members its type uses are set. A default value is null, and
// missing fields read as null too.
struct JsonValue {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  Type type = Type::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;  // a string's UTF-8
  std::vector<JsonValue> items;
  // Sorted by key; the reader refuses duplicate keys, so each key holds exactly one value.
  std::map<std::string, JsonValue> fields;

  bool Has(const std::string& key) const { return fields.count(key) != 0; }
  // The field `key`; a null value when there is none.
  const JsonValue& operator[](const std::string& key) const {
    // A static empty value lets a lookup of a missing key return a reference. A chain like
    // v["a"]["b"] over missing fields therefore yields null instead of failing.
    static const JsonValue kMissing;
    const auto found = fields.find(key);
    return found == fields.end() ? kMissing : found->second;
  }
};

// A recursive-descent reader over one string. at_ is the read position, which each method
// advances. Each method returns false at the first error, and the caller discards the partial
// value.
class JsonReader {
 public:
  // The value `text` holds, or none when it is no valid JSON.
  static std::optional<JsonValue> Parse(const std::string& text) {
    JsonReader reader(text);
    JsonValue value;
    if (!reader.Value(&value, 0)) return std::nullopt;
    // Trailing blanks are allowed; any other byte after the value makes the whole parse fail.
    reader.Blank();
    if (reader.at_ != text.size()) return std::nullopt;
    return value;
  }

 private:
  // Only a reference is kept, so the text must outlive the reader; Parse keeps both within one
  // call.
  explicit JsonReader(const std::string& text) : text_(text) {}

  void Blank() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  // A prefix match is enough, so "nullx" consumes "null" and then fails on the next separator or
  // trailing-bytes check.
  bool Literal(const char* word) {
    const std::string w = word;
    if (text_.compare(at_, w.size(), w) != 0) return false;
    at_ += w.size();
    return true;
  }
  bool Value(JsonValue* value, int depth) {
    // Nesting deeper than 64 levels fails, which bounds the recursion through Object and Array.
    if (depth > 64) return false;
    Blank();
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    if (c == '{') return Object(value, depth);
    if (c == '[') return Array(value, depth);
    if (c == '"') {
      value->type = JsonValue::Type::kString;
      return String(&value->text);
    }
    // The comma expressions set the type and flag and then yield true. "false" leaves boolean at
    // false, and "null" leaves the default kNull type.
    if (Literal("true")) return value->type = JsonValue::Type::kBool, value->boolean = true, true;
    if (Literal("false")) return value->type = JsonValue::Type::kBool, true;
    if (Literal("null")) return true;
    return Number(value);
  }
  bool Number(JsonValue* value) {
    const size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    // A digit must follow the optional minus, so "-", "+1" and ".5" fail here.
    if (at_ >= text_.size() || !std::isdigit(static_cast<unsigned char>(text_[at_]))) return false;
    if (text_[at_] == '0' && at_ + 1 < text_.size() &&
        std::isdigit(static_cast<unsigned char>(text_[at_ + 1]))) {
      return false;  // no leading zeros
    }
    // Takes any run of number characters, and strtod must then consume all of it. "1e" or "1.2.3"
    // therefore fail, because end stops short.
    while (at_ < text_.size() &&
           std::string("0123456789.eE+-").find(text_[at_]) != std::string::npos) {
      ++at_;
    }
    const std::string digits = text_.substr(start, at_ - start);
    char* end = nullptr;
    value->number = std::strtod(digits.c_str(), &end);
    value->type = JsonValue::Type::kNumber;
    return end == digits.c_str() + digits.size();
  }
  // Writes one code point as 1 to 4 UTF-8 bytes. Example: 0xE9 has 0xE9 >> 6 = 3, giving 0xC3, and
  // 0xE9 & 0x3F = 0x29, giving 0xA9.
  static void AppendUtf8(uint32_t code, std::string* out) {
    if (code < 0x80) {
      out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out->push_back(static_cast<char>(0xC0 | code >> 6));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | code >> 12));
      out->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | code >> 18));
      out->push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  // Reads exactly four hex digits in either case and advances past them; "00e9" gives 0xE9.
  bool Hex4(uint32_t* code) {
    if (at_ + 4 > text_.size()) return false;
    *code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      const std::string digits = "0123456789abcdef";
      const size_t digit = digits.find(static_cast<char>(std::tolower(c)));
      if (digit == std::string::npos) return false;
      *code = *code << 4 | static_cast<uint32_t>(digit);
    }
    return true;
  }
  // Called with at_ on the opening quote and returns with at_ past the closing one. Unescaped
  // bytes, non-ASCII UTF-8 included, are copied as they stand.
  bool String(std::string* out) {
    ++at_;  // the opening quote
    while (at_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[at_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;  // a control character must be escaped
      if (c != '\\') {
        out->push_back(static_cast<char>(c));
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char e = text_[at_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out->push_back(e);
          break;
        case 'b':
          out->push_back('\b');
          break;
        case 'f':
          out->push_back('\f');
          break;
        case 'n':
          out->push_back('\n');
          break;
        case 'r':
          out->push_back('\r');
          break;
        case 't':
          out->push_back('\t');
          break;
        case 'u': {
          uint32_t code = 0;
          if (!Hex4(&code)) return false;
          AppendUtf8(code, out);
          break;
        }
        default:
          return false;
      }
    }
    // The text ended before the closing quote.
    return false;
  }
  bool Array(JsonValue* value, int depth) {
    value->type = JsonValue::Type::kArray;
    ++at_;
    Blank();
    // The empty array is handled before the loop. After that, a value must follow every comma, so
    // "[1,]" fails.
    if (at_ < text_.size() && text_[at_] == ']') return ++at_, true;
    for (;;) {
      value->items.emplace_back();
      if (!Value(&value->items.back(), depth + 1)) return false;
      Blank();
      if (at_ >= text_.size()) return false;
      if (text_[at_] == ']') return ++at_, true;
      if (text_[at_++] != ',') return false;
    }
  }
  bool Object(JsonValue* value, int depth) {
    value->type = JsonValue::Type::kObject;
    ++at_;
    Blank();
    if (at_ < text_.size() && text_[at_] == '}') return ++at_, true;
    for (;;) {
      Blank();
      std::string key;
      if (at_ >= text_.size() || text_[at_] != '"' || !String(&key)) return false;
      // A duplicate key makes the whole parse fail instead of keeping one of the values.
      if (value->fields.count(key) != 0) return false;  // a key twice
      Blank();
      if (at_ >= text_.size() || text_[at_++] != ':') return false;
      // fields[key] creates the entry, and Value then fills it in place.
      if (!Value(&value->fields[key], depth + 1)) return false;
      Blank();
      if (at_ >= text_.size()) return false;
      if (text_[at_] == '}') return ++at_, true;
      if (text_[at_++] != ',') return false;
    }
  }

  const std::string& text_;
  size_t at_ = 0;
};

// Each line of `text` parsed as one JSON value (JSON Lines); an empty result
// when any line is no valid JSON.
inline std::vector<JsonValue> ParseJsonLines(const std::string& text, bool* valid) {
  std::vector<JsonValue> values;
  *valid = true;
  size_t start = 0;
  // A trailing newline ends the loop without producing an empty line. An empty line in the middle
  // fails, because "" is no JSON value. A '\r' before '\n' is a blank, so CRLF lines parse.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::optional<JsonValue> value = JsonReader::Parse(text.substr(start, end - start));
    if (!value) {
      *valid = false;
      return {};
    }
    values.push_back(*value);
    start = end + 1;
  }
  return values;
}

// The JSON Lines of `out` for a test, each line checked to be one valid
// object.
inline std::vector<JsonValue> JsonLines(const std::string& out) {
  bool valid = false;
  std::vector<JsonValue> lines = ParseJsonLines(out, &valid);
  // EXPECT rather than ASSERT: a bad line is reported, and the caller continues with the empty
  // vector.
  EXPECT_TRUE(valid) << out;
  for (const JsonValue& line : lines) EXPECT_EQ(line.type, JsonValue::Type::kObject) << out;
  return lines;
}

}  // namespace cli::test
