# The two builds (DOS and host) come from one CMake tree in build/tree; the
# DOS executables land in build/dos, the host programs in build/host.
BUILD := build/tree
JOBS := $(shell nproc 2>/dev/null || echo 2)

.PHONY: all setup configure test demo clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

setup:
	@scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja >/dev/null

# Every test, through CTest: unit, e2e (host programs), dosbox.
test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The main job: the installer at work in DOSBox, as the user sees it.
demo: all
	@python3 scripts/demo.py

clean:
	rm -rf build
