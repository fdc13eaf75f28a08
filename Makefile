# The interface a person uses. Each target first installs whatever Debian packages are missing.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
  CMAKE_FLAGS += -DVELK_WERROR=ON
endif

.PHONY: deps build check demo clean

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS)

# Every test, the GUI tests included; the GUI tests start their own Xvfb.
check: build
	cd $(BUILD) && ctest --output-on-failure -j2

demo: build
	@bash scripts/run-demo.sh $(BUILD)

clean:
	rm -rf $(BUILD)
