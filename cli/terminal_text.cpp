/*
 * Converts UTF-8 text for a terminal whose locale uses another character set. TextForCharset walks
 * the text with Utf8SequenceAt: ASCII and invalid bytes are copied unchanged, and every other
 * valid sequence goes to one Converter, which tries iconv and falls back to Transliterated.
 * TerminalCharset works out the character set once, from the environment's locale or, when that
 * locale is not installed, from the suffix of its name. ForTerminal joins the two, and under a
 * UTF-8 set the text is returned without any walk.
 */
#include "cli/terminal_text.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace cli {

// The lead byte gives the length and its payload bits, and each continuation byte adds six more
// bits. Example: for "\xc3\xb6" the lead 0xC3 gives length 2 and value 0x03; 0xB6 adds 0x36,
// giving (0x03 << 6) | 0x36 = 0xF6. That is at least 0x80, so the result is 2 with code 0xF6.
size_t Utf8SequenceAt(const std::string& text, size_t offset, uint32_t* code) {
  const auto* at = reinterpret_cast<const unsigned char*>(text.data()) + offset;
  const size_t left = text.size() - offset;
  const unsigned char lead = at[0];
  size_t length = 0;
  uint32_t value = 0;
  // The smallest code point this length may encode; anything below it is an overlong form and is
  // rejected after the loop.
  uint32_t least = 0;
  if (lead < 0x80) {
    *code = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    // A continuation byte (10xxxxxx) or a byte from 0xF8 to 0xFF cannot start a sequence.
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid, so the loop never reads past the
  // string.
  if (length > left) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((at[i] & 0xC0) != 0x80) return 0;
    value = value << 6 | (at[i] & 0x3F);
  }
  // Rejects overlong forms, values beyond Unicode's range and UTF-16 surrogate halves; for any of
  // these the caller copies the lead byte as it is.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code = value;
  return length;
}

namespace {

// The ASCII of the letters and marks that the German and French texts use.
const char* Transliterated(uint32_t code) {
  switch (code) {
    case 0xC4:
      return "Ae";
    case 0xD6:
      return "Oe";
    case 0xDC:
      return "Ue";
    case 0xE4:
      return "ae";
    case 0xF6:
      return "oe";
    case 0xFC:
      return "ue";
    case 0xDF:
      return "ss";
    case 0xC0:
    case 0xC2:
      return "A";
    case 0xE0:
    case 0xE2:
      return "a";
    case 0xC7:
      return "C";
    case 0xE7:
      return "c";
    case 0xC8:
    case 0xC9:
    case 0xCA:
    case 0xCB:
      return "E";
    case 0xE8:
    case 0xE9:
    case 0xEA:
    case 0xEB:
      return "e";
    case 0xCE:
    case 0xCF:
      return "I";
    case 0xEE:
    case 0xEF:
      return "i";
    case 0xD4:
      return "O";
    case 0xF4:
      return "o";
    case 0xD9:
    case 0xDB:
      return "U";
    case 0xF9:
    case 0xFB:
      return "u";
    case 0x152:
      return "OE";
    case 0x153:
      return "oe";
    case 0xAB:
    case 0xBB:
    case 0x201C:
    case 0x201D:
    case 0x201E:
      return "\"";
    case 0x2018:
    case 0x2019:
      return "'";
    case 0x2013:
    case 0x2014:
      return "-";
    case 0x2026:
      return "...";
    case 0xA0:
    case 0x202F:
      return " ";
    default:
      return "?";
  }
}

bool IsUtf8Charset(const std::string& charset) {
  return strcasecmp(charset.c_str(), "UTF-8") == 0 || strcasecmp(charset.c_str(), "utf8") == 0;
}

// An empty name counts as ASCII, because TerminalCharset returns an empty string for a locale name
// without a dot, such as "C".
bool IsAsciiCharset(const std::string& charset) {
  return charset.empty() || charset == "ANSI_X3.4-1968" ||
         strcasecmp(charset.c_str(), "ASCII") == 0 || strcasecmp(charset.c_str(), "US-ASCII") == 0;
}

// One converter from UTF-8 to a character set, for the run of one text.
class Converter {
 public:
  // ASCII sets get no converter, so every non-ASCII character is transliterated. A failed
  // iconv_open returns the same (iconv_t)-1 that kNone holds, so it takes the same path.
  explicit Converter(const std::string& charset)
      : handle_(IsAsciiCharset(charset) ? kNone : iconv_open(charset.c_str(), "UTF-8")) {}
  ~Converter() {
    if (handle_ != kNone) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Appends the character of `sequence` (`length` bytes of valid UTF-8) in
  // the character set, or transliterated when the set lacks it.
  void Append(const unsigned char* sequence, size_t length, uint32_t code, std::string* out) {
    if (handle_ != kNone) {
      char converted[16];
      char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(sequence));
      size_t inLeft = length;
      char* to = converted;
      size_t toLeft = sizeof converted;
      // Success needs a non-error return and all input consumed. A character the set lacks, or
      // output larger than the 16-byte buffer, makes iconv fail, and the character is then
      // transliterated.
      if (iconv(handle_, &in, &inLeft, &to, &toLeft) != static_cast<size_t>(-1) && inLeft == 0) {
        out->append(converted, sizeof converted - toLeft);
        return;
      }
      // Resetting the shift state keeps a failed character from affecting the conversion of the
      // next one.
      iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    }
    out->append(Transliterated(code));
  }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  iconv_t handle_;
};

}  // namespace

std::string TextForCharset(const std::string& utf8, const std::string& charset) {
  if (IsUtf8Charset(charset)) return utf8;
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  std::string out;
  out.reserve(utf8.size());
  Converter converter(charset);
  for (size_t i = 0; i < utf8.size();) {
    uint32_t code = 0;
    const size_t length = Utf8SequenceAt(utf8, i, &code);
    // Only one byte is consumed, so the next byte is tried as a new start. In "caf\xe9.avi" the
    // lead 0xE9 asks for three bytes, but '.' is not a continuation byte, so 0xE9 is copied alone.
    if (length == 0) {
      out.push_back(static_cast<char>(bytes[i++]));  // no UTF-8: the byte as it is
    } else if (code < 0x80) {
      out.push_back(static_cast<char>(code));
      i += 1;
    } else {
      converter.Append(bytes + i, length, code, &out);
      i += length;
    }
  }
  return out;
}

// The locale name the environment gives for the character type.
std::string LocaleName() {
  // The first variable that is set and not empty wins; "C" is returned when none is.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

const std::string& TerminalCharset() {
  // The lambda runs once, on the first call; C++ makes that initialisation thread-safe.
  static const std::string charset = [] {
    // The environment's locale, read without making it the process's own.
    const locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (locale != static_cast<locale_t>(nullptr)) {
      // The name is copied into a std::string before freelocale, because the string nl_langinfo_l
      // returns belongs to the locale.
      const std::string name = nl_langinfo_l(CODESET, locale);
      freelocale(locale);
      return name;
    }
    // A locale the system lacks: the character set its name gives
    // ("de_DE.UTF-8"), else ASCII.
    const std::string name = LocaleName();
    const size_t dot = name.find('.');
    if (dot == std::string::npos) return std::string();
    // Example: for "de_DE.UTF-8@euro" the dot is at 5 and the '@' at 11, so substr(6, 5) gives
    // "UTF-8". Without an '@', everything after the dot is returned.
    return name.substr(dot + 1, name.find('@') == std::string::npos ? std::string::npos
                                                                    : name.find('@') - dot - 1);
  }();
  return charset;
}

std::string ForTerminal(const std::string& text) {
  return TextForCharset(text, TerminalCharset());
}

}  // namespace cli
