# The two commands of the README, and a few more for contributors and releases.
BUILD ?= build
# The checking build: AddressSanitizer and UndefinedBehaviorSanitizer, with clang also the
# fuzz targets.
SAN_BUILD ?= build-san
# The Windows build: cross-compiled with mingw-w64, its tests run under wine.
WIN_BUILD ?= build-win
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=
# How long `make fuzz` runs each fuzz target.
FUZZ_SECONDS ?= 300
# A sanitizer's finding ends a program with 86, which no test expects, also inside tmux.
SAN_ENV := ASAN_OPTIONS=exitcode=86:detect_leaks=1 UBSAN_OPTIONS=exitcode=86:print_stacktrace=1
SAN_CXX := $(shell command -v clang++ 2>/dev/null || echo c++)
SAN_CC := $(shell command -v clang 2>/dev/null || echo cc)

.PHONY: all programs run test sanitized windows bench fuzz install uninstall deps deps-test \
  deps-dist configure configure-all configure-san configure-win dist dist-check clean

# Everything of the normal tree: the programs, the tests and what they run.
all: configure-all
	cmake --build $(BUILD) -j $(JOBS)

# The two programs alone, with nothing but what building them needs.
programs: configure
	cmake --build $(BUILD) -j $(JOBS) --target vellix zxxfer

# Builds vellix and zxxfer (no test, no benchmark, no Windows build) and starts vellix on
# its built-in document in this terminal.
run: programs
	./$(BUILD)/vellix

# Builds everything and runs every test, the Windows build's under wine too, then builds it
# all again with the sanitizers and runs every test there too (with the short fuzz runs).
# The checking build compiles from the start at the lowest priority, into its own log: it
# takes only what the other builds leave idle and the time the tests spend waiting on tmux
# and wine. Every tree's tests run; the first failure found fails the target at the end.
# The tests run two at a time a core: most of them wait on tmux, wine or a pseudo-terminal.
TEST_JOBS ?= $(shell expr $(JOBS) \* 2)
test: configure-san
	@nice -n 19 cmake --build $(SAN_BUILD) -j $(JOBS) > $(SAN_BUILD)/test-build.log 2>&1 & \
	san=$$!; status=0; \
	$(MAKE) --no-print-directory all windows || status=$$?; \
	if [ $$status = 0 ]; then \
	  ctest --test-dir $(WIN_BUILD) --output-on-failure -j $(TEST_JOBS) || status=$$?; \
	  ctest --test-dir $(BUILD) --output-on-failure -j $(TEST_JOBS) || status=$$?; \
	fi; \
	echo "Waiting for the checking build ($(SAN_BUILD)/test-build.log)"; \
	if wait $$san; then \
	  $(SAN_ENV) ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(TEST_JOBS) || status=$$?; \
	else \
	  tail -n 40 $(SAN_BUILD)/test-build.log; status=1; \
	fi; \
	exit $$status

# The checking tree's end-to-end tests are the normal tree's test program, run on the
# checking tree's programs: it is built here too.
sanitized: configure-san configure-all
	cmake --build $(BUILD) -j $(JOBS) --target e2e_tests
	cmake --build $(SAN_BUILD) -j $(JOBS)

# Cross-builds $(WIN_BUILD)/vellix.exe and $(WIN_BUILD)/zxxfer.exe, and the Windows tests.
windows: configure-win
	cmake --build $(WIN_BUILD) -j $(JOBS)

# Builds the benchmarks (only here), runs them against their peers (less, cat, cp) and
# prints one table, then the Windows console's figures under wine.
bench: all windows
	cmake --build $(BUILD) -j $(JOBS) --target run_benchmarks
	cmake --build $(WIN_BUILD) -j $(JOBS) --target console_cells_bench
	./$(BUILD)/bench/run_benchmarks
	WINEPREFIX="$(abspath $(WIN_BUILD))/wine-prefix" WINEDEBUG=-all \
	  wine $(WIN_BUILD)/bench/windows/console_cells_bench.exe

# Runs each fuzz target for FUZZ_SECONDS, starting from the seed corpus kept in the tree.
fuzz: sanitized
	sh tests/fuzz/run_fuzz.sh $(SAN_BUILD) $(FUZZ_SECONDS)

# Installs both programs and their manual pages under $(DESTDIR)$(PREFIX). It builds
# nothing (so that `sudo make install` leaves no root-owned file in the build): run
# `make programs` (or `make`, `make run`) first, as yourself.
install:
	@test -x $(BUILD)/vellix && test -x $(BUILD)/zxxfer || { \
	  echo "make install: nothing built in $(BUILD)/; run 'make programs' first, as yourself" >&2; \
	  exit 1; }
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Removes what the last `make install` put in place, by the list cmake kept of it (its
# names are without DESTDIR: give the same DESTDIR as to the install).
uninstall:
	@test -f $(BUILD)/install_manifest.txt || { \
	  echo "make uninstall: no $(BUILD)/install_manifest.txt (nothing installed from $(BUILD)/)" >&2; \
	  exit 1; }
	@while IFS= read -r name || [ -n "$$name" ]; do \
	  file="$(DESTDIR)$$name"; \
	  if [ -e "$$file" ] || [ -L "$$file" ]; then echo "Removing $$file"; rm -f "$$file"; fi; \
	done < $(BUILD)/install_manifest.txt

# What building the two programs needs, what the tests need besides, what a release needs
# (.ci/deps: each is checked by the tool itself, and installed where it is missing).
deps:
	@sh .ci/deps build
deps-test:
	@sh .ci/deps test
deps-dist:
	@sh .ci/deps dist

# The normal tree is configured without its tests until something needs them, so that
# building the programs needs no test tool.
configure: deps
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DBUILD_TESTING=OFF

configure-all: deps-test configure
	@grep -q '^BUILD_TESTING:BOOL=ON' $(BUILD)/CMakeCache.txt || cmake $(BUILD) -DBUILD_TESTING=ON

configure-san: deps-test
	@test -f $(SAN_BUILD)/CMakeCache.txt || CC="$(SAN_CC)" CXX="$(SAN_CXX)" \
	  cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON \
	  -DNORMAL_BUILD_DIR=$(abspath $(BUILD))

# The Windows build stamps its vellix.exe with the native build's stamp_record.
# Release: the tests under wine need no debug information (it was 94 % of each .exe).
configure-win: configure deps-test
	cmake --build $(BUILD) --target stamp_record -j $(JOBS)
	@test -f $(WIN_BUILD)/CMakeCache.txt || cmake -S . -B $(WIN_BUILD) \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DHOST_STAMP_RECORD=$(abspath $(BUILD))/viewer/stamp_record

# The release artefacts in dist/, each from a clean build of the committed tree (see
# packaging/make_dist.sh); dist-check makes them and checks them: lintian, hardening-check,
# and a second make dist in another folder that must give the same bytes.
dist: deps-dist
	sh packaging/make_dist.sh

dist-check: dist
	sh packaging/check_dist.sh

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(WIN_BUILD) dist
