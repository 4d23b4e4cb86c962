// JSON written by hand for the big answers: string escapes, ordinals as shortest doubles that
// keep ".0", the console's positional reals, and the exact text of a TablePage.
#include "invoke/sql/json_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>

#include "invoke/page/select.h"

namespace {

TEST(JsonText, Strings) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line\nfeed\r\t", "\"line\\nfeed\\r\\t\""},
      {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
      {"\xE3\x81\x82", "\"\xE3\x81\x82\""},
      {"bad\xFF\"", "\"bad\xEF\xBF\xBD\\\"\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
  };
  for (const auto& c : cases) {
    std::string out;
    gridlark::append_json_string(out, c.in);
    EXPECT_EQ(out, c.out);
    // Parsing with exceptions off yields a discarded value on bad input, which checks that every
    // output is valid JSON.
    EXPECT_FALSE(nlohmann::json::parse(out, nullptr, false).is_discarded()) << out;
  }
}

// Integral values keep ".0" so they read back as reals, and 1e6 is written without an exponent.
// Infinity and NaN have no JSON number, so they become null.
TEST(JsonText, Doubles) {
  struct Case {
    double in;
    const char* out;
  };
  const Case cases[] = {{1.0, "1.0"},          {3.0, "3.0"},
                        {0.5, "0.5"},          {100.25, "100.25"},
                        {-2.0, "-2.0"},        {1e6, "1000000.0"},
                        {0.1, "0.1"},          {std::numeric_limits<double>::infinity(), "null"},
                        {std::nan(""), "null"}};
  for (const auto& c : cases) {
    std::string out;
    gridlark::append_json_double(out, c.in);
    EXPECT_EQ(out, c.out);
  }
}

// Never uses an exponent and prints the shortest digits that round-trip, as 0.1 + 0.2 shows.
// Integral values drop ".0", and infinities read inf and -inf.
TEST(JsonText, PositionalReals) {
  struct Case {
    double in;
    const char* out;
  };
  const Case cases[] = {{1.0, "1"},
                        {0.5, "0.5"},
                        {1e20, "100000000000000000000"},
                        {1e-7, "0.0000001"},
                        {-1.5, "-1.5"},
                        {0.1 + 0.2, "0.30000000000000004"},
                        {123456789012.0, "123456789012"},
                        {std::numeric_limits<double>::infinity(), "inf"},
                        {-std::numeric_limits<double>::infinity(), "-inf"},
                        {5e-324, nullptr}};
  // The smallest subnormal, 5e-324, needs 323 zeros after the point before its digit.
  const std::string tiniest = "0." + std::string(323, '0') + "5";
  for (const auto& c : cases) {
    EXPECT_EQ(gridlark::positional_real(c.in), c.out != nullptr ? c.out : tiniest) << c.in;
  }
  // The largest double has 309 integer digits and no fraction.
  EXPECT_EQ(gridlark::positional_real(1.7976931348623157e308).size(), 309u);
}

// Keys come in a fixed order, and data is copied in as raw JSON text. Id 2^53 + 1 is written
// exactly, which a double could not hold. A missing stored ordinal becomes null, and a default
// page writes empty arrays and zero totals.
TEST(JsonText, TablePageKeyOrderAndForms) {
  gridlark::TablePage page;
  page.total = 3;
  page.data = R"([["a"],["b"]])";
  page.ids = {1, 9007199254740993};
  page.ordinals = {1.0, 2.0};
  page.stored_ordinals = {1.5, std::nullopt};
  page.filtered_total = 2;
  EXPECT_EQ(
      gridlark::respond_select_page(page),
      R"({"total":3,"data":[["a"],["b"]],"ids":[1,9007199254740993],"ordinals":[1.0,2.0],"storedOrdinals":[1.5,null],"filteredTotal":2})");
  EXPECT_EQ(
      gridlark::respond_select_page(gridlark::TablePage{}),
      R"({"total":0,"data":[],"ids":[],"ordinals":[],"storedOrdinals":[],"filteredTotal":0})");
}

}  // namespace
