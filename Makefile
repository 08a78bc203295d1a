# A thin wrapper over CMake. `make test` is what CI runs.
BUILD ?= build
DEBUG_BUILD ?= $(BUILD)/debug-asan
RELEASE_BUILD ?= $(BUILD)/release
JOBS ?= $(shell nproc)

.PHONY: all deps demo test check-release build release bench fuzz fuzz-targets format clean

all: release

# The library, the program and its desktop (the windows of `quillet browse`): building the desktop
# needs its toolkit, not a display.
deps:
	scripts/install-deps core desktop

# Debug build with AddressSanitizer and UndefinedBehaviorSanitizer, then every test (with the real
# document readers the tests open the reports with).
test:
	scripts/install-deps core clients gui
	cmake -S . -B $(DEBUG_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLET_SANITIZE=ON
	cmake --build $(DEBUG_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(DEBUG_BUILD) --output-on-failure -j $(JOBS)

# What a packager types: a release configuration with the tests, which must keep building. It
# compiles the same sources again with other flags and runs nothing, so it is a step of its own
# (CI runs it after `make test`) rather than half of the time of every `make test`.
check-release:
	scripts/install-deps core clients gui
	cmake -S . -B $(BUILD)/release-tests -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD)/release-tests -j $(JOBS)

# The main job on the bundled sample: builds every example template, runs it on its sample model
# and writes the reports under ./out/.
demo: release
	$(RELEASE_BUILD)/quillet demo --examples examples --out out

build: release
release: deps
	cmake -S . -B $(RELEASE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLET_TESTS=OFF
	cmake --build $(RELEASE_BUILD) -j $(JOBS)

# Benchmarks in a release build; each prints its own counters (cells per second, load times).
BENCH_BUILD ?= $(BUILD)/bench
bench: deps
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLET_BENCH=ON -DQUILLET_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	set -e; for b in $(BENCH_BUILD)/bench/*_bench; do echo "== $$b"; $$b; done

# Quillet beside the tools a user would pick instead (sqlite3, cat, pandoc, wkhtmltopdf) on large
# schemas; prints one table of times, memory and ratios. Not part of `make test`.
bench-peers: release
	bench/peers $(RELEASE_BUILD)/quillet $(BUILD)/bench-peers

# The readers' fuzz targets, built with clang and run for FUZZ_SECONDS each from the seed corpus.
# Only the fuzz targets and what they link are built: the program, the shared objects and the
# desktop are not fuzzed (tests/fuzz_build_check.sh keeps it so).
FUZZ_BUILD ?= $(BUILD)/fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = template_reader_fuzz preferences_reader_fuzz json_model_reader_fuzz sql_script_reader_fuzz kvx_reader_fuzz
fuzz:
	scripts/install-deps core fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUILLET_FUZZ=ON -DQUILLET_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)
	set -e; for t in $(FUZZ_TARGETS); do \
	  seeds=fuzz/corpus/$${t%_reader_fuzz}; work=$(FUZZ_BUILD)/corpus/$$t; mkdir -p $$work; \
	  echo "== $$t for $(FUZZ_SECONDS) s"; \
	  $(FUZZ_BUILD)/fuzz/$$t $$work $$seeds -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -print_final_stats=1; \
	done

# The fuzz targets' names, for the check that the fuzz configuration builds them.
fuzz-targets:
	@echo $(FUZZ_TARGETS)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
