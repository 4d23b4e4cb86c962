// Quoting of names and values written into SQL, and the one accepted filter-literal form.
#include "invoke/sql/text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(SqlText, Quoting) {
  EXPECT_EQ(gridlark::quote_identifier("col_1"), "\"col_1\"");
  EXPECT_EQ(gridlark::quote_identifier("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(gridlark::quote_identifier(""), "\"\"");
  EXPECT_EQ(gridlark::quote_literal("it's"), "'it''s'");
  EXPECT_EQ(gridlark::quote_literal("''"), "''''''");
}

TEST(SqlText, UnquoteLiteral) {
  struct Case {
    const char* in;
    std::optional<std::string> out;
  };
  const Case cases[] = {
      {"'abc'", "abc"},          {"''", ""},
      {"'it''s'", "it's"},       {"''''", "'"},
      {"'%a_'", "%a_"},          {"'5'", "5"},
      {"5", std::nullopt},       {"'", std::nullopt},
      {"", std::nullopt},        {"'a' OR 1=1 --'", std::nullopt},
      {"'a' 'b'", std::nullopt}, {"'a'''", "a'"},
      {"'a''", std::nullopt},    {" 'a'", std::nullopt},
      {"'a' ", std::nullopt},    {"\"a\"", std::nullopt},
      {"x'00'", std::nullopt},   {"NULL", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(gridlark::unquote_literal(c.in), c.out) << c.in;
}

// Requested names find the table's columns as SQLite would: ASCII letters in any case, every
// other byte exactly.
TEST(SqlText, SameIdentifier) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"col_1", "col_1", true},
      {"COL_1", "col_1", true},
      {"Col_1_Real", "col_1_real", true},
      {"col_1", "col_1_real", false},
      {"col_1", "col_2", false},
      {"", "", true},
      {"\xc3\x84", "\xc3\xa4", false},
      {"@", "`", false},
      {"[", "{", false},
  };
  for (const auto& c : cases) EXPECT_EQ(gridlark::same_identifier(c.a, c.b), c.same) << c.a;
}

// A count beyond the signed range would otherwise reach SQLite as a real number, which LIMIT
// refuses.
TEST(SqlText, LimitOffsetClauseClampsToTheSignedRange) {
  EXPECT_EQ(gridlark::limit_offset_clause(10, 20), " LIMIT 10 OFFSET 20");
  EXPECT_EQ(gridlark::limit_offset_clause(9223372036854775807ull, 9223372036854775808ull),
            " LIMIT 9223372036854775807 OFFSET 9223372036854775807");
  EXPECT_EQ(gridlark::limit_offset_clause(18446744073709551615ull, 0),
            " LIMIT 9223372036854775807 OFFSET 0");
}

}  // namespace
