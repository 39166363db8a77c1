# Set-up and everyday commands; see README.md.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
CMAKE_GEN  := -G Ninja
CLI        := $(BUILD)/cli/sorrelby-cli

PREFIX     ?= /usr/local

.PHONY: deps build test test-asan test-tsan format format-check demo run bench soak fuzz clean install package

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD)

# Every test of the release build, then the library tests again under ASan and UBSan, then the
# engine, run and command-line tests under ThreadSanitizer.
test: build
	ctest --test-dir $(BUILD) --output-on-failure
	@$(MAKE) --no-print-directory test-asan
	@$(MAKE) --no-print-directory test-tsan

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DSORRELBY_SANITIZE=ON -DSORRELBY_BUILD_APP=OFF >/dev/null
	@cmake --build $(ASAN_BUILD)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --test-dir $(ASAN_BUILD) --output-on-failure

test-tsan: deps
	@cmake -S . -B $(TSAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DSORRELBY_TSAN=ON -DSORRELBY_BUILD_APP=OFF >/dev/null
	@cmake --build $(TSAN_BUILD) --target engine_tests run_tests cli_tests
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/tsan.supp \
		ctest --test-dir $(TSAN_BUILD) --output-on-failure -R '^(engine|run|cli)_tests$$'

# Every C++ file as .clang-format has it: format-check fails on a file it would change, format
# rewrites them.
format-check:
	@scripts/install-deps format
	git ls-files '*.h' '*.cpp' | xargs clang-format --dry-run --Werror

format:
	@scripts/install-deps format
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

# make install PREFIX=DIR (DESTDIR is honoured as well).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package, sorrelby_<version>_<arch>.deb, in $(BUILD).
package: build
	cmake --build $(BUILD) --target package

demo: build
	@scripts/demo $(CLI)

run: build
	@cd $(BUILD)/app && ./sorrelby

bench: build
	@scripts/install-deps bench
	@bench/run-bench $(BUILD)
	@cmake --build $(BUILD) --target bench-map

# A list of 100,000 fields beside one of 1,000 (bench/run-soak --help); smaller with, for example,
# make soak SOAK_ARGS="--fields 20000 --years 5". Not part of make test.
soak: build
	@bench/run-soak $(BUILD) $(SOAK_ARGS)

fuzz:
	@scripts/install-deps fuzz
	@scripts/fuzz $(or $(SECONDS),60)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) demo-output
