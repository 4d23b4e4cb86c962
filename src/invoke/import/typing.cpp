/*
 * Turns cell texts into the typed values an import stores: a number from a strict decimal form,
 * and a date from a trimmed date or date-time text. Trimming recognizes the Unicode White_Space
 * characters by their UTF-8 bytes, going forwards through space_at and backwards through
 * space_before. The date parser runs that trim after a one-byte pre-check. A valid date is turned
 * into days since 1970 by calendar arithmetic and then into seconds.
 */
#include "invoke/import/typing.h"

#include <charconv>
#include <cstddef>
#include <limits>
#include <system_error>

namespace gridlark {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Length of the White_Space character that starts at `text[i]`, 0 if none.
std::size_t space_at(std::string_view text, std::size_t i) {
  // Bytes past the end read as 0, which matches no pattern, so a character cut off by the end of
  // the text is not taken for a space.
  const auto b = [&](std::size_t k) {
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
  };
  const unsigned c = b(0);
  // Tab, LF, VT, FF, CR and space.
  if (c == 0x20 || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;  // U+0085, U+00A0
  if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;    // U+1680
  if (c == 0xE2 && b(1) == 0x80) {
    const unsigned d = b(2);
    // U+2000..U+200A, U+2028, U+2029, U+202F
    if ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) return 3;
  }
  if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;  // U+3000
  return 0;
}

// Length of the White_Space character that ends `text` (before `end`), 0 if none.
std::size_t space_before(std::string_view text, std::size_t end) {
  // Tries each length a space can have. The text is cut at end, so a match must finish exactly
  // there. Example: a text ending in E3 80 80 (U+3000) fails at lengths 1 and 2, whose lone 0x80
  // is no space, and gives 3.
  for (std::size_t len = 1; len <= 3 && len <= end; ++len) {
    if (space_at(text.substr(0, end), end - len) == len) return len;
  }
  return 0;
}

// Reads 1 to `max_digits` ASCII digits at `pos`.
bool read_field(std::string_view text, std::size_t& pos, std::size_t min_digits,
                std::size_t max_digits, int& value) {
  std::size_t digits = 0;
  value = 0;
  // Stops at max_digits even when more digits follow, so a fifth year digit is left for the next
  // read_char, which then fails on it.
  while (pos < text.size() && digits < max_digits && is_digit(text[pos])) {
    value = value * 10 + (text[pos] - '0');
    ++pos;
    ++digits;
  }
  // pos has moved even on failure; every caller gives up then.
  return digits >= min_digits;
}

bool read_char(std::string_view text, std::size_t& pos, char expected) {
  if (pos >= text.size() || text[pos] != expected) return false;
  ++pos;
  return true;
}

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1..12 here; parse_import_date checks that before it calls.
  return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t days_from_civil(int year, int month, int day) {
  // Counts years from March, so the leap day falls at the end of a year. era is the 400-year cycle
  // of 146097 days, floored for a negative y, and 719468 is the number of days from 0000-03-01 to
  // 1970-01-01. Example: 1970-01-01 gives y 1969, era 4, yoe 369, mp 10, doy 306, doe 135080, and
  // 4 × 146097 + 135080 − 719468 = 0.
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (month + 9) % 12;
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

std::optional<double> parse_import_number(std::string_view text) noexcept {
  std::size_t i = 0;
  // Only a leading minus is allowed. At least one integer digit is required, and at least one
  // fraction digit after a point, so ".5", "5." and "-" are rejected.
  if (i < text.size() && text[i] == '-') ++i;
  const std::size_t int_begin = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  if (i == int_begin) return std::nullopt;
  const std::size_t int_end = i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    const std::size_t frac_begin = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    if (i == frac_begin) return std::nullopt;
  }
  // Any other byte, a blank included, makes the text no number.
  if (i != text.size()) return std::nullopt;

  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc() && end == text.data() + text.size()) return value;
  // Out of range is the only failure that still yields a value. from_chars then leaves value
  // untouched, so the result is built here.
  if (ec != std::errc::result_out_of_range) return std::nullopt;
  // Out of range: too large when the integer part has a non-zero digit, else too small.
  const bool negative = text[0] == '-';
  bool large = false;
  // Example: "-0." followed by 400 zeros and a 1 has only zeros before the point and gives −0.0;
  // "1" followed by 400 zeros gives infinity.
  for (std::size_t k = int_begin; k < int_end; ++k) large = large || text[k] != '0';
  const double magnitude = large ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -magnitude : magnitude;
}

std::string_view trim_white_space(std::string_view text) noexcept {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t len = space_at(text, begin);
    if (len == 0) break;
    begin += len;
  }
  std::size_t end = text.size();
  // Trims the back only within what is left after the front, so one space is never counted from
  // both sides.
  while (end > begin) {
    const std::size_t len = space_before(text.substr(begin), end - begin);
    if (len == 0) break;
    end -= len;
  }
  return text.substr(begin, end - begin);
}

std::optional<std::int64_t> parse_import_date(std::string_view text) noexcept {
  // Most cells are no date: a text that cannot start or end with a digit after trimming is
  // turned away before the trim.
  if (text.empty()) return std::nullopt;
  const auto first = static_cast<unsigned char>(text.front());
  // Allows a digit, a space, a control from tab to CR, or the lead byte of one of the multi-byte
  // spaces. Anything else cannot trim to a leading digit.
  if (!is_digit(text.front()) && first != 0x20 && !(first >= 0x09 && first <= 0x0D) &&
      first != 0xC2 && first != 0xE1 && first != 0xE2 && first != 0xE3) {
    return std::nullopt;
  }
  const std::string_view t = trim_white_space(text);
  // The shortest form is "YYYY-M-D" at 8 bytes, and the longest is "YYYY-MM-DD HH:MM:SS" at 19.
  if (t.size() < 8 || t.size() > 19) return std::nullopt;

  std::size_t pos = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!read_field(t, pos, 4, 4, year) || !read_char(t, pos, '-') ||
      !read_field(t, pos, 1, 2, month) || !read_char(t, pos, '-') ||
      !read_field(t, pos, 1, 2, day)) {
    return std::nullopt;
  }
  // Anything after the date must be one space and a whole time.
  if (pos != t.size()) {
    if (!read_char(t, pos, ' ') || !read_field(t, pos, 1, 2, hour) || !read_char(t, pos, ':') ||
        !read_field(t, pos, 1, 2, minute) || !read_char(t, pos, ':') ||
        !read_field(t, pos, 1, 2, second) || pos != t.size()) {
      return std::nullopt;
    }
  }
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return std::nullopt;
  if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
  // Example: "2016-12-31 23:59:60" becomes 23:59:59 of that day.
  if (second == 60) second = 59;
  // Example: "1970-01-02 00:00:01" gives 1 × 86400 + 1 = 86401.
  return days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace gridlark
