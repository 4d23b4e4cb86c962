/*
 * Appends JSON strings and numbers to the end of a text, and writes a double in plain positional
 * notation. append_json_string scans its text once and then either copies it, escapes it, or
 * passes it through to_valid_utf8 and then escapes it.
 */
#include "invoke/json_text.h"

#include <array>
#include <charconv>
#include <cmath>

#include "invoke/statement_rules.h"

namespace gridlark {

namespace {

constexpr char kHex[] = "0123456789abcdef";

bool needs_care(unsigned char c) { return c < 0x20 || c == '"' || c == '\\' || c >= 0x80; }

// Appends runs that need no escape in one piece; start marks the first byte not yet written. Bytes
// at 0x80 and above are copied as they are.
void append_escaped_valid(std::string& out, std::string_view text) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.substr(start, i - start));
    start = i + 1;
    switch (c) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\f':
        out.append("\\f");
        break;
      default:
        out.append("\\u00");
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
  }
  out.append(text.substr(start));
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  bool plain = true;
  bool ascii = true;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (needs_care(c)) {
      plain = false;
      if (c >= 0x80) ascii = false;
    }
  }
  if (plain) {
    out.append(text);
  } else if (ascii) {
    append_escaped_valid(out, text);
  } else {
    // Only text with a byte at 0x80 or above goes through to_valid_utf8.
    append_escaped_valid(out, to_valid_utf8(text));
  }
  out.push_back('"');
}

void append_json_double(std::string& out, double value) {
  // JSON has no infinity or NaN, so they are written as null.
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  const std::string_view digits(buffer.data(),
                                static_cast<std::size_t>(result.ptr - buffer.data()));
  out.append(digits);
  // to_chars gives the shortest text that reads back to the same double. A whole number such as 3
  // comes out as "3", so ".0" is added to keep it a real: "3.0". "1e+20" already has an e and
  // stays as it is.
  if (digits.find_first_of(".e") == std::string_view::npos) out.append(".0");
}

std::string positional_real(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Fixed notation with the smallest precision that round-trips: at most 309 integer digits
  // or 1074 fraction digits plus sign and point.
  std::array<char, 1100> buffer{};
  // Example: 1e21 gives "1000000000000000000000" and 0.1 gives "0.1", with no exponent.
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  return std::string(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
}

}  // namespace gridlark
