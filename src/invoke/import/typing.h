// The typed values that an import stores beside every cell text: the number that the whole
// text stands for, and the date (seconds since 1970-01-01 00:00:00, no time zone) that the
// trimmed text reads as. Both run for every cell of a file, so neither allocates.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace gridlark {

// The number when the whole untrimmed text is an optional minus sign, ASCII digits, and an
// optional point followed by ASCII digits; the nearest double (beyond the double range, an
// infinity; below it, a zero of the text's sign). No plus sign, exponent, separator or blank.
std::optional<double> parse_import_number(std::string_view text) noexcept;

// `text` without the Unicode White_Space characters at either end (UTF-8).
std::string_view trim_white_space(std::string_view text) noexcept;

// The date of a text that reads, after trimming, as "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DD"
// (midnight), the whole text consumed. The year has four digits; month, day, hour, minute and
// second one or two. The date must exist in the proleptic Gregorian calendar; a second of 60
// counts as 59.
std::optional<std::int64_t> parse_import_date(std::string_view text) noexcept;

}  // namespace gridlark
