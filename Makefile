BUILD_DIR ?= build
JOBS ?= 2
ARGS ?= init
PROJECT ?= $(CURDIR)

.PHONY: deps build run test bench clean

deps:
	./scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j$(JOBS)

# Builds and runs zelvo in the project folder: make run ARGS='doctor' PROJECT=~/code/app
run: build
	cd "$(PROJECT)" && "$(CURDIR)/$(BUILD_DIR)/zelvo" $(ARGS)

# Builds and runs every unit, end-to-end and fixture test.
test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS)

bench: build
	./bench/run $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
