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

}  // namespace
