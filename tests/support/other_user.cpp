#include "support/other_user.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>

namespace gridlark::test {

std::unique_ptr<DriverProcess> driver_as_nobody(std::string& why_not) {
#ifdef _WIN32
  why_not = "Windows has no effective user for a process to take";
  return nullptr;
#else
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer runtime ignores its options in a process whose effective user differs from
  // its real one, and its leak checker then ends that process with a fatal error at exit. The
  // plain build runs these cases.
  if (geteuid() == 0) {
    why_not = "the leak checker cannot run in a driver with another effective user";
    return nullptr;
  }
#endif
  if (geteuid() != 0) {
    // Not root: permissions already apply to this process and its children.
    return std::make_unique<DriverProcess>();
  }
  if (setegid(kNobody) != 0 || seteuid(kNobody) != 0) {
    why_not = "cannot take the effective user nobody to make permissions apply";
    (void)setegid(0);
    return nullptr;
  }
  auto driver = std::make_unique<DriverProcess>();
  const bool back = seteuid(0) == 0 && setegid(0) == 0;
  if (!back) {
    // Without root again the rest of the suite would run under other rights.
    std::fprintf(stderr, "cannot return to the effective user root\n");
    std::abort();
  }
  return driver;
#endif
}

}  // namespace gridlark::test
