# The two commands of the README, and a few more for contributors.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all run test bench deps configure clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

# Builds vellix and starts it on its built-in document in this terminal.
run: all
	./$(BUILD)/vellix

# Builds everything and runs every test.
test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Runs the benchmarks against their peers (less, cat, cp) and prints one table.
bench: all
	./$(BUILD)/bench/run_benchmarks

# Installs what the build and the tests need, where it is missing.
deps:
	@sh .ci/deps

configure: deps
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

clean:
	rm -rf $(BUILD)
