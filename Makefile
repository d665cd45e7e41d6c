# The two builds (DOS and host) come from one CMake tree in build/tree; the
# DOS executables land in build/dos, the host programs in build/host.
BUILD := build/tree
# The same sources again with AddressSanitizer and UBSan on the host side.
SANITIZED := build/sanitized
JOBS := $(shell nproc 2>/dev/null || echo 2)

.PHONY: all setup configure sanitized test demo clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

setup:
	@scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja >/dev/null

sanitized: setup
	@cmake -S . -B $(SANITIZED)/tree -G Ninja -DQUILLON_SANITIZE=ON -DQUILLON_OUT=$(CURDIR)/$(SANITIZED) >/dev/null
	cmake --build $(SANITIZED)/tree -j $(JOBS)

# Every test through CTest (labels unit, e2e, dosbox, ...), then the unit and
# host end-to-end tests once more under the sanitizers.
test: all sanitized
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(SANITIZED)/tree && ctest --output-on-failure -j $(JOBS) -L 'unit|e2e'

# The main job: the installer at work in DOSBox, as the user sees it.
demo: all
	@python3 scripts/demo.py

clean:
	rm -rf build
