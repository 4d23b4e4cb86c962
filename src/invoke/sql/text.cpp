/*
 * Writes and reads the quoted tokens of SQL text. Both quote functions share one routine that
 * doubles its quote character, and unquote_literal undoes that for single quotes. same_identifier
 * folds only ASCII letters, and limit_offset_clause clamps each number before writing it.
 */
#include "invoke/sql/text.h"

#include <algorithm>
#include <limits>

namespace gridlark {

namespace {

// Each quote character inside is written twice: with '"', a"b gives "a""b". The reserve covers the
// two enclosing quotes, and the string grows past it for each doubled one.
std::string quoted(std::string_view text, char quote) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back(quote);
  for (const char c : text) {
    out.push_back(c);
    if (c == quote) out.push_back(quote);
  }
  out.push_back(quote);
  return out;
}

// Folds only A to Z; every other byte, including each byte of a multi-byte UTF-8 character, is
// kept as it is.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// 18446744073709551615 becomes 9223372036854775807; any value at or below that passes unchanged.
std::uint64_t clamp_to_int64(std::uint64_t n) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return std::min(n, kMax);
}

}  // namespace

std::string quote_identifier(std::string_view name) { return quoted(name, '"'); }

std::string quote_literal(std::string_view value) { return quoted(value, '\''); }

std::optional<std::string> unquote_literal(std::string_view literal) {
  // A lone ' (size 1) is refused even though its first and last byte are both quotes.
  if (literal.size() < 2 || literal.front() != '\'' || literal.back() != '\'') return std::nullopt;
  const std::string_view inner = literal.substr(1, literal.size() - 2);
  std::string out;
  out.reserve(inner.size());
  for (std::size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] != '\'') {
      out.push_back(inner[i]);
      continue;
    }
    // A quote inside must be the first of a doubled pair; a lone one ends the literal early.
    if (i + 1 >= inner.size() || inner[i + 1] != '\'') return std::nullopt;
    out.push_back('\'');
    ++i;
  }
  return out;
}

bool same_identifier(std::string_view a, std::string_view b) {
  // The four-iterator std::equal answers false when the lengths differ, so a name never matches
  // its own prefix.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

std::string limit_offset_clause(std::uint64_t limit, std::uint64_t offset) {
  return " LIMIT " + std::to_string(clamp_to_int64(limit)) + " OFFSET " +
         std::to_string(clamp_to_int64(offset));
}

}  // namespace gridlark
