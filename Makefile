BUILD_DIR ?= build
TEST_BUILD_DIR ?= build-test
JOBS ?= 2
ARGS ?= init
PROJECT ?= $(CURDIR)

.PHONY: deps build build-test run test bench clean

deps:
	./scripts/install-deps

# The optimised build of zelvo that `make run` and `make bench` use.
build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j$(JOBS)

# The test build: unoptimised (it compiles in a fraction of the time and
# every test still runs against the real binary), warnings as errors.
build-test: deps
	cmake -S . -B $(TEST_BUILD_DIR) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DZELVO_WERROR=ON
	cmake --build $(TEST_BUILD_DIR) -j$(JOBS)

# Builds and runs zelvo in the project folder: make run ARGS='doctor' PROJECT=~/code/app
run: build
	cd "$(PROJECT)" && "$(CURDIR)/$(BUILD_DIR)/zelvo" $(ARGS)

# Builds and runs every unit, end-to-end and fixture test.
test: build-test
	cd $(TEST_BUILD_DIR) && ctest --output-on-failure -j$(JOBS)

bench: build
	cmake --build $(BUILD_DIR) -j$(JOBS) --target bench_all
	./bench/run $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(TEST_BUILD_DIR)
