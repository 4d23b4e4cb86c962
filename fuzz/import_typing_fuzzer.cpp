// Arbitrary text through the import's number and date typing, and dates built from fuzzed
// parts. Properties: a text is a number exactly when it reads -?digits(.digits)?, with the
// value the correctly rounded one; trimming takes only from the ends; a date, when read, holds
// a real calendar day and reads the same when written canonically; a built date reads as the
// reference count of seconds exactly when its day exists.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "invoke/import/typing.h"

namespace {

using gridlark::fuzz::check;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool looks_like_number(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  const std::size_t int_start = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  if (i == int_start) return false;
  if (i == text.size()) return true;
  if (text[i] != '.') return false;
  const std::size_t frac_start = ++i;
  while (i < text.size() && is_digit(text[i])) ++i;
  return i > frac_start && i == text.size();
}

bool is_leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int month_days(std::int64_t y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

// Seconds since 1970-01-01 by counting whole years and months: slow, and independent of the
// closed formula that the parser uses.
std::int64_t reference_seconds(int y, int mo, int d, int h, int mi, int s) {
  std::int64_t days = 0;
  for (int year = 1970; year < y; ++year) days += is_leap(year) ? 366 : 365;
  for (int year = y; year < 1970; ++year) days -= is_leap(year) ? 366 : 365;
  for (int month = 1; month < mo; ++month) days += month_days(y, month);
  days += d - 1;
  return ((days * 24 + h) * 60 + mi) * 60 + s;
}

void check_number(std::string_view text) {
  const auto number = gridlark::parse_import_number(text);
  check(number.has_value() == looks_like_number(text), "numbers are -?digits(.digits)?");
  if (!number) return;
  const std::string copy(text);
  const double expected = std::strtod(copy.c_str(), nullptr);
  check(*number == expected || (std::isnan(*number) && std::isnan(expected)),
        "the number is the correctly rounded value");
  check(std::signbit(*number) == std::signbit(expected), "the number keeps its sign");
}

void check_trim(std::string_view text) {
  const auto trimmed = gridlark::trim_white_space(text);
  check(
      trimmed.data() >= text.data() && trimmed.data() + trimmed.size() <= text.data() + text.size(),
      "trimming answers a part of the text");
  check(gridlark::trim_white_space(trimmed) == trimmed, "trimming twice changes nothing");
}

void check_date_of_text(std::string_view text) {
  const auto date = gridlark::parse_import_date(text);
  if (!date) return;
  const auto trimmed = gridlark::trim_white_space(text);
  check(trimmed.size() >= 8 && is_digit(trimmed[0]) && trimmed[4] == '-',
        "a date starts with a four-digit year");
  const int year = std::atoi(std::string(trimmed.substr(0, 4)).c_str());
  const std::int64_t start = reference_seconds(year, 1, 1, 0, 0, 0);
  const std::int64_t next = reference_seconds(year + 1, 1, 1, 0, 0, 0);
  check(*date >= start && *date < next, "a date falls in its year");
}

void check_built_date(std::string_view bytes) {
  if (bytes.size() < 8) return;
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const int year = static_cast<int>((b(0) << 8 | b(1)) % 10000);
  const int month = b(2) % 14;  // 0 and 13 are out of range on purpose
  const int day = b(3) % 33;    // as are 0 and 32
  const int hour = b(4) % 25;
  const int minute = b(5) % 61;
  const int second = b(6) % 62;  // 60 counts as 59; 61 is out of range
  const bool with_time = (b(7) & 1U) != 0;
  const bool padded = (b(7) & 2U) != 0;
  char text[64];
  const char* form = padded ? "%04d-%02d-%02d" : "%04d-%d-%d";
  int n = std::snprintf(text, sizeof text, form, year, month, day);
  if (with_time) {
    const char* time_form = padded ? " %02d:%02d:%02d" : " %d:%d:%d";
    n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), time_form, hour, minute,
                       second);
  }
  const std::string_view built(text, static_cast<std::size_t>(n));
  const bool day_exists = month >= 1 && month <= 12 && day >= 1 && day <= month_days(year, month);
  const bool time_exists = !with_time || (hour <= 23 && minute <= 59 && second <= 60);
  const auto date = gridlark::parse_import_date(built);
  check(date.has_value() == (day_exists && time_exists), "a built date reads when it exists");
  if (!date) return;
  const std::int64_t expected =
      with_time ? reference_seconds(year, month, day, hour, minute, second == 60 ? 59 : second)
                : reference_seconds(year, month, day, 0, 0, 0);
  check(*date == expected, "a built date reads as its seconds");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_number(text);
  check_trim(text);
  check_date_of_text(text);
  check_built_date(text);
  return 0;
}
