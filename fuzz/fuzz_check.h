// A failed property inside a fuzz target: print what broke and abort, so that libFuzzer keeps
// the input as a crash and the sanitizer prints the stack.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <source_location>

namespace gridlark::fuzz {

inline void check(bool holds, const char* property,
                  std::source_location where = std::source_location::current()) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property failed: %s (%s:%u)\n", property, where.file_name(),
               static_cast<unsigned>(where.line()));
  std::abort();
}

}  // namespace gridlark::fuzz
