BUILD_DIR ?= build
TEST_BUILD_DIR ?= build-test
SANITIZE_BUILD_DIR ?= build-sanitize
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 30
JOBS ?= 2
ARGS ?= init
PREFIX ?= /usr/local
# Root's commands (installing, `init`) go through sudo for a normal user.
AS_ROOT := $(if $(filter 0,$(shell id -u)),,sudo)
# Ninja when it is installed (its no-op build takes a fraction of Make's),
# else Make. A folder already configured keeps its generator: CMake refuses
# to switch one.
generator = "$(or $(shell sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' $(1)/CMakeCache.txt 2>/dev/null),$(if $(shell command -v ninja),Ninja,Unix Makefiles))"

.PHONY: deps build-deps build build-test build-sanitize build-tsan install deb run test check test-sanitize test-tsan fuzz fuzz-smoke bench clean

# The packages the build needs; `deps` adds everything the tests need.
build-deps:
	./scripts/install-deps build

deps:
	./scripts/install-deps build test

# The optimised build of zelvo alone (no tests, fixtures or benchmarks):
# what `make install`, `make deb` and `make run` use.
build: build-deps
	cmake -S . -B $(BUILD_DIR) -G $(call generator,$(BUILD_DIR)) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVO_TESTS=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD_DIR) -j$(JOBS) --target zelvo zelvo_completions

# Installs zelvo and its bash, zsh and fish completions under PREFIX
# (/usr/local: sudo's secure_path has its bin, so `sudo zelvo` finds it).
install: build
	$(AS_ROOT) cmake --install $(BUILD_DIR)

# The Debian package, zelvo_<version>_<arch>.deb in BUILD_DIR, with its
# library dependencies: sudo apt install ./build/zelvo_*.deb
deb: build
	cd $(BUILD_DIR) && cpack -G DEB

# The test build: unoptimised (it compiles in a fraction of the time and
# every test still runs against the real binary), warnings as errors. The
# test, sanitizer and fuzz folders are configured once and again only when
# this Makefile changes (the build itself reruns CMake when a CMakeLists.txt
# changes or a source is added or removed).
build-test: $(TEST_BUILD_DIR)/.configured
	cmake --build $(TEST_BUILD_DIR) -j$(JOBS)

$(TEST_BUILD_DIR)/.configured: Makefile | deps
	cmake -S . -B $(TEST_BUILD_DIR) -G $(call generator,$(TEST_BUILD_DIR)) \
	  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DZELVO_WERROR=ON
	touch $@

# Builds and runs zelvo in the project folder PROJECT names, never in this
# source tree: make run PROJECT=~/code/app (ARGS='doctor' runs another
# command; `init` runs through sudo for a normal user).
run: build
	@./scripts/check-project "$(PROJECT)" "$(CURDIR)"
	cd "$(PROJECT)" && $(if $(filter init,$(firstword $(ARGS))),$(AS_ROOT)) "$(CURDIR)/$(BUILD_DIR)/zelvo" $(ARGS)

# Builds and runs every unit, end-to-end and fixture test.
test: build-test
	cd $(TEST_BUILD_DIR) && ctest --output-on-failure -j$(JOBS)

# Every test CI runs: the suite, the suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, the fuzz smoke runs, then ThreadSanitizer.
# The quick suite comes first so an ordinary failure shows in minutes.
check:
	$(MAKE) test
	$(MAKE) test-sanitize
	$(MAKE) fuzz-smoke
	$(MAKE) test-tsan

# The test build again with AddressSanitizer and UndefinedBehaviorSanitizer
# (GCC): every unit, fixture and end-to-end test runs the instrumented
# binaries, and the first report fails the test. -O1 keeps the instrumented
# suite fast enough; frame pointers keep the reports' stacks whole. Warnings
# are left to `make test`: GCC's optimiser warns differently at -O1 under
# the sanitizers, and those warnings say nothing the -O0 build does not.
SANITIZE_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
# The instrumented programs link as position-dependent executables: a PIE
# spends half its start-up applying millions of relocations to the
# sanitizers' metadata, and the suites start these programs thousands of times.
NO_PIE := -no-pie
build-sanitize: $(SANITIZE_BUILD_DIR)/.configured
	cmake --build $(SANITIZE_BUILD_DIR) -j$(JOBS)

$(SANITIZE_BUILD_DIR)/.configured: Makefile | deps
	cmake -S . -B $(SANITIZE_BUILD_DIR) -G $(call generator,$(SANITIZE_BUILD_DIR)) \
	  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=g++ \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE_FLAGS) $(NO_PIE)" -DCMAKE_SHARED_LINKER_FLAGS="$(SANITIZE_FLAGS)"
	touch $@

# halt_on_error and abort_on_error turn a report into a failed test even where
# a caller ignores the exit status; the UBSan stack names the faulty line.
test-sanitize: build-sanitize
	cd $(SANITIZE_BUILD_DIR) && \
	  ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j$(JOBS)

# ThreadSanitizer (GCC) over what runs threads: the unit tests of the
# event hub, the process runner and utilities, the project scan, the
# workspace sync, the MCP server, the HTTP server's worker pool and the
# bridge (tests/unit/<folder> for each folder of TSAN_UNITS), then the end-to-end tests of the bridge and of signals against
# the instrumented binary. The cloud
# client's tests are left out: libcurl, loaded at run time and built
# without the sanitizer, frees memory on resolver threads ThreadSanitizer
# does not know, and its runtime crashes there. halt_on_error makes the
# first report a failed test.
TSAN_BUILD_DIR ?= build-tsan
TSAN_FLAGS := -fsanitize=thread -fno-omit-frame-pointer
TSAN_UNITS := events utils bootstrap workspace cloud_agents http studio
TSAN_TARGETS := zelvo unit_tests fake_cloud fake_release fake_release_service
build-tsan: $(TSAN_BUILD_DIR)/.configured
	cmake --build $(TSAN_BUILD_DIR) -j$(JOBS) --target $(TSAN_TARGETS)

$(TSAN_BUILD_DIR)/.configured: Makefile | deps
	cmake -S . -B $(TSAN_BUILD_DIR) -G $(call generator,$(TSAN_BUILD_DIR)) \
	  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=g++ \
	  -DCMAKE_CXX_FLAGS="$(TSAN_FLAGS)" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(TSAN_FLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(TSAN_FLAGS)"
	touch $@

test-tsan: build-tsan
	cd $(TSAN_BUILD_DIR) && export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 && \
	  for unit in $(TSAN_UNITS); do echo "== $$unit"; ./unit_tests --gtest_filter=@$$unit --gtest_brief=1 || exit 1; done && \
	  ctest --output-on-failure -j$(JOBS) -R 'e2e_test_(studio_bridge|interrupt)$$'

# libFuzzer targets (fuzz/), one per parser of outside input, built by clang
# with the fuzzer, address and undefined sanitizers. Clang 16 is the first
# clang that compiles GCC 12's <expected> (conditionally trivial special
# members), but it still announces an older concepts level, for which
# libstdc++ hides std::expected: the level is raised to what clang 16 does
# implement.
FUZZ_FLAGS := -U__cpp_concepts -D__cpp_concepts=202002L \
  -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
fuzz: $(FUZZ_BUILD_DIR)/.configured
	cmake --build $(FUZZ_BUILD_DIR) -j$(JOBS) --target fuzz_all

$(FUZZ_BUILD_DIR)/.configured: Makefile | deps
	cmake -S . -B $(FUZZ_BUILD_DIR) -G $(call generator,$(FUZZ_BUILD_DIR)) \
	  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++-16 -DZELVO_FUZZ=ON \
	  -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
	  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
	touch $@

# Runs every fuzz target for FUZZ_SECONDS from its committed corpus.
fuzz-smoke: fuzz
	FUZZ_JOBS=$(JOBS) ./fuzz/run $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS)

# The benchmarks use the test fixtures: the optimised build gets them too.
bench: deps
	cmake -S . -B $(BUILD_DIR) -G $(call generator,$(BUILD_DIR)) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVO_TESTS=ON
	cmake --build $(BUILD_DIR) -j$(JOBS) --target bench_all
	./bench/run $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(TEST_BUILD_DIR) $(SANITIZE_BUILD_DIR) $(TSAN_BUILD_DIR) $(FUZZ_BUILD_DIR)
