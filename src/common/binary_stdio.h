// Standard input and output that carry bytes as they are. Windows opens them in text mode,
// which ends every line written with CR LF and ends the input at the first 0x1A byte.
#pragma once

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#endif

namespace gridlark {

inline void use_binary_stdio() {
#ifdef _WIN32
  (void)_setmode(_fileno(stdin), _O_BINARY);
  (void)_setmode(_fileno(stdout), _O_BINARY);
#endif
}

}  // namespace gridlark
