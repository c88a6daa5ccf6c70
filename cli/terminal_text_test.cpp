#include "cli/terminal_text.h"

#include <gtest/gtest.h>

namespace cli {
namespace {

TEST(TerminalText, TextIsConvertedForTheLocalesCharacterSet) {
  const std::string german =
      "kann 'x' nicht \xc3\xb6"
      "ffnen: Datei gr\xc3\xb6\xc3\x9f"
      "er";
  const struct {
    std::string text;
    std::string charset;
    std::string shown;
  } cases[] = {
      {german, "UTF-8", german},
      {german, "utf8", german},
      {german, "ANSI_X3.4-1968", "kann 'x' nicht oeffnen: Datei groesser"},
      {german, "", "kann 'x' nicht oeffnen: Datei groesser"},
      {german, "ISO-8859-1",
       "kann 'x' nicht \xf6"
       "ffnen: Datei gr\xf6\xdf"
       "er"},
      {"impossible d'\xc3\xa9"
       "crire \xc2\xab"
       "x\xc2\xbb",
       "ANSI_X3.4-1968", "impossible d'ecrire \"x\""},
      // A character the set lacks is transliterated, or shown as "?".
      {"\xe2\x82\xac 5 \xe2\x80\x94 \xe6\x97\xa5", "ISO-8859-1", "? 5 - ?"},
      // Bytes that are no UTF-8 (a name in a legacy encoding) pass as they are.
      {"'caf\xe9.avi'", "ISO-8859-1", "'caf\xe9.avi'"},
      {"'caf\xe9.avi'", "ANSI_X3.4-1968", "'caf\xe9.avi'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextForCharset(c.text, c.charset), c.shown) << c.charset << ": " << c.text;
  }
}

}  // namespace
}  // namespace cli
