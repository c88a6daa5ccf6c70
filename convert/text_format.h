// printf-style formatting into std::string, with the C-string rule that the
// map's formats rely on: a zero character produced by "%c" ends the text
// appended at that point.
#pragma once

#include <string>

namespace convert {

__attribute__((format(printf, 2, 3))) void AppendFormat(std::string* out, const char* format, ...);

// The same for the map's most frequent pieces, without parsing a format.
// Appends "0x" and `value` in lowercase hex, at least `digits` digits, as
// "0x%0*llx" does.
void AppendHex(std::string* out, unsigned long long value, int digits);
// Appends `text` up to its first zero character or `count`, as a run of
// "%c" conversions does.
void AppendChars(std::string* out, const char* text, size_t count);

}  // namespace convert
