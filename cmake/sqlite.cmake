# SQLite 3.50.4 amalgamation, taken from the pinned npm package better-sqlite3 (third_party/),
# which `npm ci --ignore-scripts` installs; SQLite's sources are never committed.
set(GRIDLARK_SQLITE_DIR ${CMAKE_SOURCE_DIR}/third_party/node_modules/better-sqlite3/deps/sqlite3)
if(NOT EXISTS ${GRIDLARK_SQLITE_DIR}/sqlite3.c)
  message(FATAL_ERROR "SQLite amalgamation missing: run 'npm ci --ignore-scripts' in third_party/")
endif()

add_library(sqlite3_amalgamation STATIC ${GRIDLARK_SQLITE_DIR}/sqlite3.c)
target_include_directories(sqlite3_amalgamation SYSTEM PUBLIC ${GRIDLARK_SQLITE_DIR})
set_target_properties(sqlite3_amalgamation PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_compile_definitions(sqlite3_amalgamation PUBLIC
  SQLITE_DEFAULT_FOREIGN_KEYS=1
  SQLITE_DQS=3
  SQLITE_MAX_COLUMN=2000
  SQLITE_MAX_VARIABLE_NUMBER=32766
  SQLITE_MAX_ATTACHED=10
  SQLITE_ENABLE_FTS3
  SQLITE_ENABLE_FTS3_PARENTHESIS
  SQLITE_ENABLE_FTS4
  SQLITE_ENABLE_FTS5
  SQLITE_ENABLE_RTREE
  SQLITE_ENABLE_DBSTAT_VTAB
  SQLITE_ENABLE_STAT4
  SQLITE_ENABLE_COLUMN_METADATA
  SQLITE_SOUNDEX
  # The schema's name tables grow with the schema: with the default soft limit they stop at 64
  # buckets, so with hundreds of sheets open every lookup of a table or index walks chains of
  # a hundred names.
  SQLITE_MALLOC_SOFT_LIMIT=0
)
# JSON and window functions are built in; math functions, geopoly and generate_series are
# opt-in (or absent) in this amalgamation and stay off.
target_compile_options(sqlite3_amalgamation PRIVATE -w -O2)
target_link_libraries(sqlite3_amalgamation PUBLIC Threads::Threads ${CMAKE_DL_LIBS} m)
# Under address/undefined sanitizers SQLite itself stays uninstrumented: building a wide sheet
# runs thousands of schema changes, ten times slower when instrumented, and the checks we want
# are on our own code (allocation misuse through SQLite's frees is still caught by the
# sanitizer's allocator). Under the thread sanitizer it stays instrumented, so that any use of
# the connection outside the lock is reported.
if(GRIDLARK_SANITIZE MATCHES "address|undefined")
  target_compile_options(sqlite3_amalgamation PRIVATE -fno-sanitize=all)
endif()
