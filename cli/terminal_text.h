// How clipmill-cli's texts (UTF-8, from the string table and from file
// names) reach a terminal whose locale uses another character set. This is
// the one place that converts: PrintMessage, PrintOut and the batch's lines
// pass their text through ForTerminal. JSON output is never converted.
//
// The rule: under a UTF-8 locale the text goes out as it is. Under any
// other, each valid UTF-8 sequence is converted to the locale's character set
// with iconv; a character that set lacks, and every character under an
// ASCII locale (LANG=C), is transliterated to ASCII ("ü" -> "ue", "é" -> "e",
// "«" -> "\""), else shown as "?". Bytes that are no valid UTF-8 (a file name
// in a legacy encoding) pass unchanged, as the name's own bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cli {

// `utf8` for a terminal whose character set is `charset` (as
// nl_langinfo(CODESET) names it: "UTF-8", "ANSI_X3.4-1968", "ISO-8859-1").
std::string TextForCharset(const std::string& utf8, const std::string& charset);
// The character set of the locale the environment asks for (LC_ALL,
// LC_CTYPE, LANG); read once.
const std::string& TerminalCharset();
// The length of the valid UTF-8 sequence that starts at byte `at` of `text`
// (1 to 4), its code point in `*code`; 0 when the bytes there are none.
// REQUIRES: at < text.size().
size_t Utf8SequenceAt(const std::string& text, size_t at, uint32_t* code);
// TextForCharset(text, TerminalCharset()).
std::string ForTerminal(const std::string& text);

}  // namespace cli
