// Texts that end up as C strings (paths for the system, SQL for SQLite, which stops reading a
// statement at its first NUL whatever length it is given) would silently name another file or
// run a shorter statement when they hold a NUL. Such texts are refused before anything is done
// with them.
#pragma once

#include <string>
#include <string_view>

#include "common/status.h"

namespace gridlark {

// Fails with "nul byte found in provided data at position: <byte index of the first NUL>".
inline Status refuse_nul(std::string_view text) {
  const auto nul = text.find('\0');
  if (nul == std::string_view::npos) return Status::ok();
  return Status::error("nul byte found in provided data at position: " + std::to_string(nul));
}

}  // namespace gridlark
