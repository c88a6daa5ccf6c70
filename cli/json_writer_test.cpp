/*
 * Checks the writer by writing values and reading them back with the test JsonReader. Strings must
 * give exactly the escaped text, a name that is no UTF-8 must gain its hex field, and integer,
 * real, non-finite, boolean and nested values must read back as written.
 */
#include "cli/json_writer.h"

#include <gtest/gtest.h>

#include <limits>

#include "cli/test_json.h"

namespace cli {
namespace {

using test::JsonReader;
using test::JsonValue;

TEST(JsonWriter, StringsComeOutAsValidJsonWithTheirText) {
  const struct {
    std::string text;
    std::string written;
  } cases[] = {
      {"plain.avi", "\"plain.avi\""},
      {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
      {"a\nb\tc\rd", "\"a\\nb\\tc\\rd\""},
      {std::string("nul\0bell\x07"
                   "del\x7f",
                   13),
       "\"nul\\u0000bell\\u0007del\\u007f\""},
      {"Gr\xc3\xbc\xc3\x9f"
       "e \xe2\x82\xac",
       "\"Gr\xc3\xbc\xc3\x9f"
       "e \xe2\x82\xac\""},
      // Bytes that are no UTF-8 (a lone continuation, a cut sequence, an
      // overlong form) become U+FFFD each.
      {"a\xff"
       "b",
       "\"a\xef\xbf\xbd"
       "b\""},
      {"\xe2\x82", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
      {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JsonString(c.text), c.written) << c.text;
    const std::optional<JsonValue> read = JsonReader::Parse(c.written);
    ASSERT_TRUE(read) << c.written;
    // Invalid text cannot read back as itself, since its bad bytes became U+FFFD, so only valid
    // text is compared after parsing.
    if (IsValidUtf8(c.text)) {
      EXPECT_EQ(read->text, c.text);
    }
  }
}

TEST(JsonWriter, ANameThatIsNoUtf8KeepsItsBytesBeside) {
  JsonObject json;
  json.Name("input", "ok.avi").Name("output", "caf\xe9.avi");
  const std::optional<JsonValue> read = JsonReader::Parse(json.Text());
  ASSERT_TRUE(read) << json.Text();
  EXPECT_EQ((*read)["input"].text, "ok.avi");
  EXPECT_FALSE(read->Has("input_bytes"));
  EXPECT_EQ((*read)["output"].text, "caf\xef\xbf\xbd.avi");
  // The byte e9 stays as e9 in the hex, between the digits of "caf" and ".avi", so the exact name
  // can be rebuilt.
  EXPECT_EQ((*read)["output_bytes"].text, "636166e92e617669");
}

TEST(JsonWriter, NumbersAndNestedValues) {
  JsonObject inner;
  inner.Number("n", -3);
  JsonObject json;
  json.Number("big", int64_t{1} << 40)
      .Real("rate", 29.97)
      .Real("none", std::numeric_limits<double>::infinity())
      .Real("nan", std::numeric_limits<double>::quiet_NaN())
      .Bool("sound", true)
      .Raw("list", JsonArray({"1", inner.Text()}));
  const std::optional<JsonValue> read = JsonReader::Parse(json.Text());
  ASSERT_TRUE(read) << json.Text();
  // 2 to the 40th, 1099511627776, is held exactly by a double, so the comparison can be exact.
  EXPECT_EQ((*read)["big"].number, 1099511627776.0);
  EXPECT_EQ((*read)["rate"].number, 29.97);
  EXPECT_EQ((*read)["none"].type, JsonValue::Type::kNull);
  EXPECT_EQ((*read)["nan"].type, JsonValue::Type::kNull);
  EXPECT_TRUE((*read)["sound"].boolean);
  ASSERT_EQ((*read)["list"].items.size(), 2u);
  EXPECT_EQ((*read)["list"].items[1]["n"].number, -3);
  // No line break may appear inside the text, since each object must fill exactly one line.
  EXPECT_EQ(json.Text().find('\n'), std::string::npos);
}

}  // namespace
}  // namespace cli
