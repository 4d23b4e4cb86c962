// The argument reader linked directly: the values that land in the typed arguments (the driver
// tests see only accept/reject), the number boundaries, and the rule that nothing is read after
// the first failing key.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <variant>

#include "invoke/command/arg_reader.h"
#include "invoke/command/command_list.h"

namespace {

using gridlark::ArgReader;
using gridlark::describe_json_value;
using gridlark::Filter;
using nlohmann::json;

// Integers show their value in backticks, floats keep the written decimal form, strings appear
// JSON-escaped in quotes, and arrays and objects are named by kind only.
TEST(ArgReader, DescribesEveryKindOfValue) {
  struct Case {
    const char* json_text;
    const char* description;
  };
  const Case cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"0", "integer `0`"},
      {"-7", "integer `-7`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"5.0", "floating point `5.0`"},
      {"-0.25", "floating point `-0.25`"},
      {"\"a\\\"b\"", "string \"a\\\"b\""},
      {"\"\"", "string \"\""},
      {"[1]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe_json_value(json::parse(c.json_text)), c.description) << c.json_text;
  }
}

// Each width gets its own reader, because after one failed read a reader reads nothing more, so a
// u64 failure would hide the u32 result.
TEST(ArgReader, UnsignedBoundaries) {
  struct Case {
    const char* json_text;
    bool u64_ok;
    bool u32_ok;
  };
  const Case cases[] = {
      {"0", true, true},
      {"-0", true, true},
      {"4294967295", true, true},
      {"4294967296", true, false},
      {"18446744073709551615", true, false},
      {"18446744073709551616", false, false},
      {"-1", false, false},
      {"-9223372036854775808", false, false},
      {"1.0", false, false},
      {"1e0", false, false},
      {"true", false, false},
  };
  for (const auto& c : cases) {
    const json args = {{"n", json::parse(c.json_text)}};
    // 99 is a sentinel that shows whether a failed read wrote anything.
    std::uint64_t wide = 99;
    ArgReader wide_reader("cmd", &args);
    EXPECT_EQ(wide_reader.u64("n", wide), c.u64_ok) << c.json_text;
    std::uint32_t narrow = 99;
    ArgReader narrow_reader("cmd", &args);
    EXPECT_EQ(narrow_reader.u32("n", narrow), c.u32_ok) << c.json_text;
    if (c.u64_ok) {
      EXPECT_EQ(wide, args["n"].get<std::uint64_t>()) << c.json_text;
    } else {
      EXPECT_EQ(wide, 99u) << "a failed read must leave the value alone: " << c.json_text;
    }
    if (!c.u32_ok) {
      EXPECT_EQ(narrow, 99u) << c.json_text;
    }
  }
  // Built from the C++ maximum rather than parsed text, so the JSON holds it as an unsigned
  // number.
  const json top = {{"n", std::numeric_limits<std::uint64_t>::max()}};
  std::uint64_t value = 0;
  ArgReader reader("cmd", &top);
  ASSERT_TRUE(reader.u64("n", value));
  EXPECT_EQ(value, std::numeric_limits<std::uint64_t>::max());
}

// "b" would read fine alone; it stays untouched only because "a" failed first.
TEST(ArgReader, NothingIsReadAfterTheFirstFailure) {
  const json args = {{"a", 1}, {"b", "text"}};
  ArgReader reader("invoke_x", &args);
  std::string a = "untouched";
  std::string b = "untouched";
  EXPECT_FALSE(reader.text("a", a));
  EXPECT_FALSE(reader.text("b", b));
  EXPECT_EQ(a, "untouched");
  EXPECT_EQ(b, "untouched");
  // The format is: invalid args `<key>` for command `<command>`: invalid type: <description>,
  // expected a string.
  EXPECT_EQ(
      reader.error(),
      "invalid args `a` for command `invoke_x`: invalid type: integer `1`, expected a string");
  std::optional<bool> flag;
  // A missing optional key succeeds on a fresh reader, so this false comes from the earlier
  // failure.
  EXPECT_FALSE(reader.optional_boolean("missing", flag)) << "an optional key after a failure";
}

TEST(ArgReader, OptionalKeysAbsentWhenMissingNullOrNotAnObject) {
  // A missing key, a null value, and arguments that are an array or a string all count as absent:
  // the read succeeds and leaves the optional empty.
  const json cases[] = {json::object(), json{{"k", nullptr}}, json::array({1}), json("x")};
  for (const auto& args : cases) {
    ArgReader reader("cmd", &args);
    std::optional<std::string> text;
    std::optional<bool> flag;
    EXPECT_TRUE(reader.optional_text("k", text)) << args.dump();
    EXPECT_TRUE(reader.optional_boolean("k", flag)) << args.dump();
    EXPECT_FALSE(text.has_value());
    EXPECT_FALSE(flag.has_value());
  }
  // An empty string and false are present values, not absent ones.
  const json given = {{"t", ""}, {"f", false}};
  ArgReader reader("cmd", &given);
  std::optional<std::string> text;
  std::optional<bool> flag;
  ASSERT_TRUE(reader.optional_text("t", text) && reader.optional_boolean("f", flag));
  EXPECT_EQ(text, std::optional<std::string>(""));
  EXPECT_EQ(flag, std::optional<bool>(false));
}

TEST(ArgReader, FiltersLandInTheirFieldsFromBothForms) {
  // The object form reads members by name in any order and ignores the unknown "other"; the array
  // form is column, operator, value by position; values keep their quotes.
  const json args = json::parse(R"({"f":[
      {"value":"'v1'","operator":"LIKE","column":"col_1","other":[1]},
      ["col_2","<>","'v2'"]]})");
  ArgReader reader("cmd", &args);
  std::vector<Filter> filters;
  ASSERT_TRUE(reader.filters("f", filters));
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].column, "col_1");
  EXPECT_EQ(filters[0].op, "LIKE");
  EXPECT_EQ(filters[0].value, "'v1'");
  EXPECT_EQ(filters[1].column, "col_2");
  EXPECT_EQ(filters[1].op, "<>");
  EXPECT_EQ(filters[1].value, "'v2'");
}

// A wrongly typed member is named even when an earlier field is missing: the members are read
// before the missing ones are looked for.
TEST(ArgReader, FilterTypeErrorsComeBeforeMissingFields) {
  // Column and operator are missing, yet the error names the wrongly typed value.
  const json args = json::parse(R"({"f":[{"value":3}]})");
  ArgReader reader("cmd", &args);
  std::vector<Filter> filters;
  EXPECT_FALSE(reader.filters("f", filters));
  EXPECT_EQ(reader.error(),
            "invalid args `f` for command `cmd`: invalid type: integer `3`, expected a string");
}

TEST(ArgReader, OrderKeepsNamesAndDirectionsUnchecked) {
  // The direction "sideways" passes: the reader checks neither names nor directions.
  const json args = json::parse(R"({"o":{"col_1_real":"desc","weird \"name\"":"sideways"}})");
  ArgReader reader("cmd", &args);
  gridlark::OrderBy order;
  ASSERT_TRUE(reader.order("o", order));
  EXPECT_EQ(order, (gridlark::OrderBy{{"col_1_real", "desc"}, {"weird \"name\"", "sideways"}}));
}

TEST(CommandExtraction, ExportCarriesEveryKeyAndLeavesAbsentOnesUnset) {
  // The JSON keys lineEnding and quoteAll land in line_ending and quote_all; "\\r" is a backslash
  // and an r, kept as two characters.
  const json full = json::parse(R"({"filename":"f.csv","table":"T1","columns":["col_2","col_1"],
      "limit":100,"offset":200,"encoding":"EUC-JP","lineEnding":"\\r","quoteAll":false,
      "bom":true,"all":false})");
  auto extraction = gridlark::extract_command("invoke_export", &full);
  ASSERT_TRUE(extraction.has_value());
  const auto& call = std::get<gridlark::ExportCall>(extraction->value());
  const auto& a = call.args;
  EXPECT_EQ(a.filename, "f.csv");
  EXPECT_EQ(a.table, "T1");
  EXPECT_EQ(a.columns, (std::vector<std::string>{"col_2", "col_1"}));
  EXPECT_EQ(a.limit, 100u);
  EXPECT_EQ(a.offset, 200u);
  EXPECT_EQ(a.encoding, std::optional<std::string>("EUC-JP"));
  EXPECT_EQ(a.line_ending, std::optional<std::string>("\\r"));
  EXPECT_EQ(a.quote_all, std::optional<bool>(false));
  EXPECT_EQ(a.bom, std::optional<bool>(true));
  EXPECT_EQ(a.all, std::optional<bool>(false));

  // A null "bom" reads like an absent one, so every optional stays unset.
  const json bare = json::parse(R"({"filename":"f","table":"t","columns":[],"limit":0,
      "offset":0,"bom":null})");
  auto bare_extraction = gridlark::extract_command("invoke_export", &bare);
  ASSERT_TRUE(bare_extraction.has_value());
  const auto& b = std::get<gridlark::ExportCall>(bare_extraction->value()).args;
  EXPECT_FALSE(b.encoding || b.line_ending || b.quote_all || b.bom || b.all);
}

TEST(CommandExtraction, SelectAndTwoKeyCommandsKeepTheirOrder) {
  const json select = json::parse(R"({"table":"T","columns":["col_1"],"offset":7,"limit":3,
      "order":{"col_1":"asc"},"filters":[["col_1","=","'x'"]]})");
  auto extraction = gridlark::extract_command("invoke_select", &select);
  ASSERT_TRUE(extraction.has_value());
  const auto& s = std::get<gridlark::SelectCall>(extraction->value());
  EXPECT_EQ(s.args.offset, 7u);
  EXPECT_EQ(s.args.limit, 3u);
  ASSERT_EQ(s.args.filters.size(), 1u);

  const json rename = {{"old", "a"}, {"new", "b"}};
  auto renamed = gridlark::extract_command("invoke_table_name_change", &rename);
  ASSERT_TRUE(renamed.has_value());
  const auto& r = std::get<gridlark::TableNameChangeCall>(renamed->value());
  EXPECT_EQ(r.old_name, "a");
  EXPECT_EQ(r.new_name, "b");

  // The largest 32-bit column count and a record count of zero are both accepted.
  const json sheet = {{"column", 4294967295u}, {"record", 0}};
  auto created = gridlark::extract_command("invoke_create_sheet", &sheet);
  ASSERT_TRUE(created.has_value());
  const auto& c = std::get<gridlark::CreateSheetCall>(created->value());
  EXPECT_EQ(c.column, 4294967295u);
  EXPECT_EQ(c.record, 0u);
}

// Every name gets the same empty object, so what differs is only whether the name is recognised.
TEST(CommandExtraction, OnlyTheCommandNamesAreKnown) {
  const json args = json::object();
  for (auto name : gridlark::kCommandNames) {
    EXPECT_TRUE(gridlark::extract_command(name, &args).has_value()) << name;
  }
  // Matching is exact: case, a trailing newline, a bare prefix or suffix, and the empty name all
  // fail.
  for (auto name : {"invoke_Init", "invoke_info\n", "invoke", "init", ""}) {
    EXPECT_FALSE(gridlark::extract_command(name, &args).has_value()) << name;
  }
}

}  // namespace
