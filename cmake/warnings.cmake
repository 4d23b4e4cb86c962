# Warnings for our own targets only; third-party sources (SQLite) build with their defaults.
# GRIDLARK_WARNINGS_AS_ERRORS (on in the default preset, the build that `make test` makes
# first) turns each of them into an error, so the clean warning set stays clean.
option(GRIDLARK_WARNINGS_AS_ERRORS "Treat the warnings of our own targets as errors" OFF)
function(gridlark_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual
                                           -Wconversion -Wsign-conversion -Wnull-dereference
                                           -Wimplicit-fallthrough)
  if(GRIDLARK_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
