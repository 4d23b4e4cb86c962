# Cross-compiles the core for 64-bit Windows with Debian's mingw-w64 (posix threads variant):
# the core library, the driver and the core's test suites, which run under Wine (no window
# layer, no web view).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The C runtime's off_t, stat and ftruncate are 32 bits wide unless asked otherwise: files of
# 2 GiB and more would report negative sizes and be cut short.
set(CMAKE_C_FLAGS_INIT "-D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -include ${CMAKE_CURRENT_LIST_DIR}/mingw/posix_compat.h")
# The programs carry their C++ and threads runtimes, so that they run without mingw's DLLs
# beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# The JSON library is header-only and the same for every target, but its Debian package points
# at /usr/include, whose C library headers must not mix with mingw's: a package of our own
# exposes only its headers.
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/mingw/nlohmann_json CACHE PATH "" FORCE)
