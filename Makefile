# make run [ARGS="a.csv b.csv"]   build everything and start the program (ARGS: files to open)
# make test                       build everything and run every test
# make test-install               stage `cmake --install` and check the installed tree and program
# make tidy                       clang-tidy over the core (.clang-tidy's checks; part of make test)
# make fuzz-smoke                 each fuzz target ~30 s on its seed corpus (FUZZ_SECONDS=n)
# make build-mingw                the core, the driver and the core's tests cross-compiled for Windows
# make test-mingw                 those tests under Wine, in code pages 1252 and 932 (part of make test)
# make bench                      the performance benchmarks (long; not part of make test)
# make soak [SOAK_SECONDS=n] [SOAK_SEED=s]  random commands against a model (not part of make test)
SHELL := /bin/bash
.DEFAULT_GOAL := run
UI_SOURCES := $(shell find ui/src ui/public ui/index.html ui/vite.config.js ui/stylesheetGuard.js -type f 2>/dev/null)

.PHONY: deps bench-deps build build-asan build-tsan run test test-core test-asan test-tsan test-ui test-e2e test-install bench bench-export bench-import format format-check tidy fuzz-smoke build-mingw test-mingw soak

deps:
	@scripts/install-deps.sh

dist/index.html: $(UI_SOURCES) ui/package-lock.json
	cd ui && npm run --silent build
	@touch dist/index.html

build: deps dist/index.html
	@[ -f build/build.ninja ] || cmake --preset default
	cmake --build --preset default

build-asan: deps dist/index.html
	@[ -f build-asan/build.ninja ] || cmake --preset asan
	cmake --build --preset asan

build-tsan: deps dist/index.html
	@[ -f build-tsan/build.ninja ] || cmake --preset tsan
	cmake --build --preset tsan

run: build
	./build/gridlark $(ARGS)

test-core: build
	ctest --preset default

test-asan: build-asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --preset asan

test-tsan: build-tsan
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --preset tsan

test-ui: deps
	cd ui && npm run --silent lint
	cd ui && npm run --silent format:check
	cd ui && npm test --silent

test-e2e: build
	scripts/run-e2e.sh

test-install: build
	scripts/check-install.sh build

test: test-core test-asan test-tsan test-ui test-e2e test-install test-mingw format-check tidy fuzz-smoke

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

# clang-tidy over the core with the default build's compile database (about 3 min on 2 cores).
tidy: build
	scripts/clang-tidy.sh build

fuzz-smoke: deps
	scripts/fuzz-smoke.sh

build-mingw: deps
	@[ -f build-mingw/build.ninja ] || cmake --preset mingw
	cmake --build --preset mingw

test-mingw: build-mingw
	scripts/test-mingw.sh

# DuckDB, a baseline some benchmarks measure against; only the benchmarks install it.
bench-deps: deps
	@stamp=bench/node_modules/.gridlark-lock; \
	if [[ ! -f $$stamp ]] || ! cmp -s bench/package-lock.json $$stamp; then \
	  (cd bench && npm ci --ignore-scripts --no-audit --no-fund) && cp bench/package-lock.json $$stamp; \
	fi

bench: build bench-deps
	scripts/bench.sh

# The export benchmark alone: 1,000,000 rows against the sqlite3 shell.
bench-export: build bench-deps
	scripts/bench-export.sh

# The import benchmark alone: a 1,000,000-row CSV against the sqlite3 shell.
bench-import: build bench-deps
	scripts/bench-import.sh

# A bounded soak run of the driver (default 300 s); it prints its seed, SOAK_SEED repeats a run.
SOAK_SECONDS ?= 300
soak: build
	./build/soak_tests --seconds=$(SOAK_SECONDS) $(if $(SOAK_SEED),--seed=$(SOAK_SEED))
