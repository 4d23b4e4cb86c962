// Hand-written JSON for the big answers (pages, console results): appending to one string
// avoids building a document tree for a million cells.
#pragma once

#include <string>
#include <string_view>

namespace gridlark {

// Appends `text` as a JSON string: quotes, backslash escapes for '"', '\\' and control
// characters, and every ill-formed UTF-8 sequence replaced by U+FFFD.
void append_json_string(std::string& out, std::string_view text);

// Appends a double in the shortest form that reads back to the same value, a whole number
// keeping ".0" (3 gives 3.0); a value that is not finite gives null.
void append_json_double(std::string& out, double value);

// The shortest digits that read back as `value`, in positional notation without an exponent
// (1e20 gives 100000000000000000000, 1e-7 gives 0.0000001, 1.0 gives 1); "inf", "-inf" and
// "NaN" for the values that are not finite.
std::string positional_real(double value);

}  // namespace gridlark
