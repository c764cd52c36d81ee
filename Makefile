# fennel — the front door. `make run` starts the application, `make test` runs every test.
# Both install what they need first (scripts/setup is idempotent).

SHELL := /bin/bash
.SHELLFLAGS := -eo pipefail -c
export NODE_PATH := /usr/share/nodejs
# Emscripten uses the Debian package's own cache, whose system libraries come prebuilt.

HAVE_WASM := $(wildcard wasm/CMakeLists.txt)
HAVE_WEB := $(wildcard web/package.json package.json)
HAVE_E2E := $(wildcard tests/e2e/*.ts tests/e2e/*.mjs)
HAVE_DESKTOP := $(wildcard desktop/CMakeLists.txt)
PORT ?= 8080

.PHONY: all setup build build-native build-wasm build-web run test test-native test-web \
        test-e2e test-desktop build-desktop format format-check bench fuzz clean

all: build

setup:
	@scripts/setup

build: setup
	@$(MAKE) --no-print-directory build-native build-wasm build-web build-desktop

build-native:
	@[ -f build/native/build.ninja ] || cmake --preset native >/dev/null
	@cmake --build --preset native

build-wasm:
ifneq ($(HAVE_WASM),)
	@[ -f build/wasm/build.ninja ] || cmake --preset wasm >/dev/null
	@cmake --build --preset wasm
endif

# Everything the page's build reads: its sources and tools, the configuration (the version is
# read from CMakeLists.txt), the installed packages, and what the engine builds wrote for it.
# Of those, the type check reads the TypeScript and JSON files.
WEB_INPUTS := web pulse vite.config.ts tsconfig.json package.json package-lock.json \
              node_modules/.package-lock.json CMakeLists.txt build/generated/engine \
              build/wasm/core build/wasm/layout build/wasm/spelling build/fonts build/dictionaries
WEB_STAMP := build/web-inputs.sha1
TYPES_STAMP := build/typecheck-inputs.sha1

# The type check is part of the build: the page's calls into the engine are typed by what
# the native build wrote from the engine's declarations, so a mismatch stops here (it runs
# beside the bundler, and the build fails when either does). Each is skipped while its inputs
# hash as they did when it last succeeded (by content: the engine builds rewrite their outputs
# with the same bytes after an unrelated change); the bundle also only while build/web/index.html
# is the one it wrote (a page built by hand, or deleted, is built again).
build-web: build-wasm
ifneq ($(HAVE_WEB),)
	@sums=$$( { find $(WEB_INPUTS) -type f -print0 2>/dev/null || true; } \
	  | LC_ALL=C sort -z | xargs -0 -r sha1sum); \
	page=$$(printf 'FENNEL_IMPORT_ORIGINS=%s\n%s\n' "$${FENNEL_IMPORT_ORIGINS-}" "$$sums" | sha1sum); \
	types=$$(printf '%s\n' "$$sums" | { grep -E '\.(ts|tsx|json)$$' || true; } | sha1sum); \
	built=$$(stat -c %y build/web/index.html 2>/dev/null || true); \
	if [ -n "$$built" ] && [ "$$page $$built" = "$$(cat $(WEB_STAMP) 2>/dev/null)" ]; then \
	  exit 0; \
	fi; \
	rm -f $(WEB_STAMP); \
	typecheck=; \
	if [ "$$types" != "$$(cat $(TYPES_STAMP) 2>/dev/null)" ]; then \
	  rm -f $(TYPES_STAMP); \
	  npm run --silent typecheck & typecheck=$$!; \
	fi; \
	npm run --silent build || { [ -z "$$typecheck" ] || wait $$typecheck; exit 1; }; \
	if [ -n "$$typecheck" ]; then wait $$typecheck; echo "$$types" > $(TYPES_STAMP); fi; \
	echo "$$page $$(stat -c %y build/web/index.html)" > $(WEB_STAMP)
endif

# The desktop executable carries the built page, so it is packed again once the page exists
# (the pack is rewritten, and the program linked, only when the page's bytes changed).
build-desktop: build-web
ifneq ($(HAVE_DESKTOP),)
	@cmake --build --preset native --target fennel-desktop
endif

run: build
	@build/bin/fennel serve --port $(PORT)

test: build
	@$(MAKE) --no-print-directory format-check test-native test-web test-e2e test-desktop

test-native:
	@ctest --preset native --output-on-failure -j2

test-web:
ifneq ($(HAVE_WEB),)
	@npm run --silent typecheck
	@npm test --silent
endif

test-e2e:
ifneq ($(HAVE_E2E),)
	@npm run --silent test:e2e
endif

test-desktop:
ifneq ($(HAVE_DESKTOP),)
	@xvfb-run -a build/bin/fennel-desktop --self-test
endif

CXX_SOURCES = $(shell git ls-files -co --exclude-standard -- '*.cpp' '*.h' '*.cc' | grep -v '^build/')

format:
	@clang-format -i $(CXX_SOURCES)
ifneq ($(HAVE_WEB),)
	@npx prettier --log-level warn --write .
endif

format-check:
	@clang-format --dry-run -Werror $(CXX_SOURCES)
ifneq ($(HAVE_WEB),)
	@npx prettier --log-level warn --check .
endif

bench: build
	@node bench/build_bench.mjs
	@[ -f build/bench-release/build.ninja ] || cmake -S . -B build/bench-release -G Ninja \
	  -DCMAKE_BUILD_TYPE=Release \
	  -DFENNEL_BIN_DIR=$(CURDIR)/build/bench-release/bin >/dev/null
	@cmake --build build/bench-release --target fennel_bench gen_script peak_memory
	@build/bench-release/bench/fennel_bench
	@build/bench-release/bench/peak_memory
	@build/bench-release/bench/gen_script > build/bench-release/reference.fountain
	@build/bin/fennel convert build/bench-release/reference.fountain build/bench-release/reference.json
	@node bench/layout_wasm_bench.mjs build/bench-release/reference.json
	@FENNEL_BENCH_SCRIPT=build/bench-release/reference.fountain npx vitest bench --run bench/
	@node bench/editor_bench.mjs build/bench-release/reference.fountain
	@node bench/spelling_editor_bench.mjs build/bench-release/reference.fountain
	@node bench/export_bench.mjs build/bench-release/reference.fountain
	@node bench/page_marks_bench.mjs build/bench-release/reference.fountain
	@node bench/serve_bench.mjs

FUZZ_SECONDS ?= 60
fuzz: setup
	@[ -f build/fuzz/build.ninja ] || cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz --target fuzzers
	@for target in build/fuzz/fuzz/fuzz_*; do \
	  [ -x "$$target" ] || continue; \
	  name=$$(basename $$target); mkdir -p build/fuzz/corpus/$$name; \
	  echo "fuzz: $$name for $(FUZZ_SECONDS) s"; \
	  status=0; $$target -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=build/fuzz/$$name- build/fuzz/corpus/$$name fuzz/seeds/$$name \
	    > build/fuzz/$$name.log 2>&1 || status=$$?; \
	  grep -E '^(stat::number_of_executed_units|==|SUMMARY)' build/fuzz/$$name.log || true; \
	  [ $$status -eq 0 ] || { echo "fuzz: $$name failed, see build/fuzz/$$name.log"; exit 1; }; \
	done

clean:
	rm -rf build/native build/wasm build/sanitize build/fuzz build/bench-release build/bin build/web \
	  $(WEB_STAMP) $(TYPES_STAMP) build/typecheck.tsbuildinfo
