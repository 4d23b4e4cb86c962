// The text of a system error number, safe on any thread. std::strerror (and, in the C++
// library of Debian 12, std::generic_category().message, which calls it) may share one buffer
// between threads, and the import and export workers report errors while other threads run.
#pragma once

#include <string>

namespace gridlark {

std::string system_error_text(int error);

}  // namespace gridlark
