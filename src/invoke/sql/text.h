// Names and values written into SQL text. Every table or column name that comes from outside
// (an argument, a name the user gave) is a double-quoted identifier and every text value a
// single-quoted literal, each with its quote character doubled, so no outside text can end
// the token it stands in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gridlark {

// `name` between double quotes, every double quote inside doubled: a"b gives "a""b".
std::string quote_identifier(std::string_view name);

// `value` between single quotes, every single quote inside doubled: it's gives 'it''s'.
std::string quote_literal(std::string_view value);

// The content of `literal` when it is exactly one single-quoted SQL text literal (opening and
// closing quote, every quote inside doubled, nothing before or after); nullopt otherwise.
// 'it''s' gives it's; '', 'a' 'b', 'a'' and a bare 5 are not accepted forms except ''.
std::optional<std::string> unquote_literal(std::string_view literal);

// Whether `a` and `b` name the same table or column: SQLite compares identifiers without regard
// to ASCII case (Col_1 and COL_1 are one column; bytes beyond ASCII compare exactly).
bool same_identifier(std::string_view a, std::string_view b);

// " LIMIT <limit> OFFSET <offset>". SQLite reads both as signed 64-bit numbers and refuses a
// larger literal (it reads it as a real number), so each is clamped to the largest signed value,
// which says "no bound" and "past the end" as well.
std::string limit_offset_clause(std::uint64_t limit, std::uint64_t offset);

}  // namespace gridlark
