# The interface a person uses. Each target first installs whatever Debian packages are missing.
# Every build is configured from a preset of CMakePresets.json, in the folder of the knob.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
preset := default
ifeq ($(CI),true)
  # Warnings are errors: the ci preset for the build, and the flag for the sanitizer and fuzz
  # builds of the scripts.
  preset := ci
  CMAKE_FLAGS += -DVELK_WERROR=ON
endif

.PHONY: deps configure build windows windows-check check format-check include-check demo clean

deps:
	@bash scripts/install-deps.sh

# The build folder is the running account's own: one that another account's run (root's) left
# is named, with what to do, instead of failing later with "Permission denied".
configure: deps
	@bash scripts/check-build-folder.sh $(BUILD)
	cmake --preset $(preset) -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# The Windows build, cross-built with MinGW-w64 into $(BUILD)/windows: the portable folders and
# their unit tests, which windows-check runs under wine64 (README, "Windows").
windows: deps
	cmake --preset windows -B $(BUILD)/windows $(CMAKE_FLAGS)
	cmake --build $(BUILD)/windows -j$(JOBS)

# What a publisher ships for Windows: $(BUILD)/windows/dist/velk-launcher-<version>-windows-x86_64.zip
# and ...-setup.exe, the installer, both signed (docs/shipping.md, "Windows").
.PHONY: windows-dist
windows-dist: deps
	cmake --preset windows -B $(BUILD)/windows $(CMAKE_FLAGS)
	cmake --build $(BUILD)/windows --target windows-dist -j$(JOBS)

windows-check: windows
	ctest --test-dir $(BUILD)/windows -L windows --output-on-failure -j2

# Every C and C++ file as .clang-format says (scripts/format-check.sh --fix formats them).
format-check: deps
	bash scripts/format-check.sh

# No product folder includes a folder after its own in the order of dependence (HACKING.md).
include-check:
	bash scripts/include-check.sh

# The format and the includes first, then every test, the GUI tests included; the GUI tests start
# their own Xvfb. Then the unit tests of the Windows build under wine64, the unit tests again
# under the sanitizers, in $(BUILD)/asan and $(BUILD)/tsan, and each fuzz target for 30 s.
check: format-check include-check build
	ctest --test-dir $(BUILD) --output-on-failure -j2
	$(MAKE) windows-check BUILD=$(BUILD) JOBS=$(JOBS) CMAKE_FLAGS="$(CMAKE_FLAGS)"
	JOBS=$(JOBS) CMAKE_FLAGS="$(CMAKE_FLAGS)" bash scripts/sanitizer-check.sh $(BUILD)
	JOBS=$(JOBS) CMAKE_FLAGS="$(CMAKE_FLAGS)" bash scripts/fuzz.sh 30 $(BUILD)

demo: build
	@bash scripts/run-demo.sh $(BUILD)

.PHONY: dist package

# The portable folder for players, $(BUILD)/dist/velk-launcher-<version>-linux-<cpu>.tar.gz.
dist: configure
	cmake --build $(BUILD) --target dist -j$(JOBS)

# The Debian package, $(BUILD)/dist/velk-launcher_<version>_<architecture>.deb.
package: configure
	cmake --build $(BUILD) --target deb -j$(JOBS)

.PHONY: fuzz

# Each fuzz target for FUZZ_SECONDS (ten minutes unless given), built with clang in $(BUILD)/fuzz.
FUZZ_SECONDS ?= 600
fuzz: deps
	JOBS=$(JOBS) CMAKE_FLAGS="$(CMAKE_FLAGS)" bash scripts/fuzz.sh $(FUZZ_SECONDS) $(BUILD)

.PHONY: bench

# The benchmarks against bare GTK and WebKitGTK windows, chromium and curl: a release build of
# its own, then every benchmark under its own Xvfb, ending in one table (see bench/README.md).
# With VELK_BENCH_CPUS (a CPU list such as 0,1) the X server and the session bus run on those
# CPUs with the programs, as on a machine that has only them; the driver widens itself again.
BENCH_BUILD ?= build-bench
bench:
	@bash scripts/install-deps.sh bench
	cmake --preset bench -B $(BENCH_BUILD) $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) --target velk-bench -j$(JOBS)
	$(if $(VELK_BENCH_CPUS),taskset -c $(VELK_BENCH_CPUS)) \
	  scripts/xvfb-session.sh $(BENCH_BUILD)/bench/velk-bench $(BENCH_BUILD)/bench-shots

clean:
	rm -rf $(BUILD)
