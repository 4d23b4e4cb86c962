// Tests run as root, which no file permission stops. A driver that must meet permissions is
// therefore started with the effective user "nobody": its real user stays root, but with a
// non-root effective user the kernel grants it none of root's rights, so permissions apply to
// it as to any user.
#pragma once

#ifndef _WIN32
#include <sys/types.h>
#endif

#include <memory>
#include <string>

#include "support/driver_process.h"

namespace gridlark::test {

#ifndef _WIN32
inline constexpr uid_t kNobody = 65534;
#endif

// A driver to which file permissions apply, or nullptr with the reason in `why_not` when this
// build or this process cannot make one (the test then skips).
std::unique_ptr<DriverProcess> driver_as_nobody(std::string& why_not);

}  // namespace gridlark::test
