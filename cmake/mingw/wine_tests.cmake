# The core's tests in the Windows cross build: GoogleTest built from Debian's sources with the
# same toolchain, and every test program run under Wine in a Wine prefix of this build folder.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

set(GRIDLARK_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE
               @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
# The test lists are asked for when ctest runs, under the run's wineserver, not at build time.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
# Paths compiled into the tests are the build machine's; Wine shows its root as drive Z:.
set(GRIDLARK_TEST_HOST_PREFIX "Z:")
# Under Wine a process takes longer to start and a file call costs more than on Linux.
set(GRIDLARK_TEST_TIME_SCALE 3)
# soak/: built for `make soak` on Linux only; webview/: the Windows build has no web view.
set(GRIDLARK_TEST_SUBDIRS_LEFT_OUT soak webview main)
add_executable(code_page ${CMAKE_CURRENT_LIST_DIR}/code_page.c)
