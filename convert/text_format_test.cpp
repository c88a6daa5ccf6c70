/*
 * Checks that AppendHex matches snprintf with "0x%0*llx" over several values and widths, including
 * values wider than the digits asked for, and that AppendChars stops at an embedded zero or at its
 * count, whichever comes first.
 */
#include "convert/text_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace convert {
namespace {

// The quick pieces give what the printf formats they stand in for give.
TEST(TextFormat, QuickPiecesMatchTheirFormats) {
  const struct {
    unsigned long long value;
    int digits;
  } cases[] = {{0, 8},   {0x1278509a, 8}, {0x123456789ULL, 8}, {0xfffffffe, 4}, {0xab, 2},
               {0x5, 2}, {0, 2},          {~0ULL, 8},          {0x10000, 4}};
  for (const auto& c : cases) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "0x%0*llx", c.digits, c.value);
    std::string text = "<";
    AppendHex(&text, c.value, c.digits);
    EXPECT_EQ(text, std::string("<") + expected) << c.value;
  }
  std::string text = "'";
  // The literal holds five characters with a zero third, so only "ab" is appended and "cd" is
  // dropped.
  AppendChars(&text, "ab\0cd", 5);
  EXPECT_EQ(text, "'ab");
  AppendChars(&text, "xyz", 2);
  EXPECT_EQ(text, "'abxy");
}

}  // namespace
}  // namespace convert
