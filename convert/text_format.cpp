/*
 * Appends text to a std::string: printf-style formatting through a 256-byte stack buffer with one
 * heap retry, lowercase hex with a 0x prefix, and a copy of a C string bounded by a count.
 */
#include "convert/text_format.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace convert {

void AppendFormat(std::string* out, const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf consumes `args`, so a copy is kept for a second pass.
  va_copy(again, args);
  const int needed = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (needed < 0) {
    va_end(again);
    return;
  }
  // It fits when needed < 256, leaving room for the terminator.
  if (static_cast<size_t>(needed) < sizeof small) {
    out->append(small, std::strlen(small));
  } else {
    std::vector<char> large(static_cast<size_t>(needed) + 1);
    std::vsnprintf(large.data(), large.size(), format, again);
    out->append(large.data(), std::strlen(large.data()));
  }
  va_end(again);
}

void AppendHex(std::string* out, unsigned long long value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  char text[2 + 16];
  char* end = text + sizeof text;
  char* at = end;
  do {
    *--at = kDigits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  while (end - at < digits && at > text + 2) *--at = '0';
  *--at = 'x';
  *--at = '0';
  out->append(at, static_cast<size_t>(end - at));
}

void AppendChars(std::string* out, const char* text, size_t count) {
  // Copies up to `count` characters, stopping early at a NUL.
  out->append(text, strnlen(text, count));
}

}  // namespace convert
