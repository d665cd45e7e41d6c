# The two builds (DOS and host) come from one CMake tree in build/tree; the
# DOS executables land in build/dos, the host programs in build/host.
BUILD := build/tree
# The same sources again with AddressSanitizer and UBSan on the host side.
SANITIZED := build/sanitized
# The fuzz targets, built with clang and libFuzzer.
FUZZ := build/fuzz
FUZZ_SECONDS ?= 60
JOBS := $(shell nproc 2>/dev/null || echo 2)

.PHONY: all setup configure sanitized fuzz-build fuzz test demo bench dist clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

setup:
	@scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja >/dev/null

sanitized: setup
	@cmake -S . -B $(SANITIZED)/tree -G Ninja -DQUILLON_SANITIZE=ON -DQUILLON_OUT=$(CURDIR)/$(SANITIZED) >/dev/null
	cmake --build $(SANITIZED)/tree -j $(JOBS)

fuzz-build: setup
	@CXX=clang++ cmake -S . -B $(FUZZ)/tree -G Ninja -DQUILLON_FUZZ=ON -DQUILLON_OUT=$(CURDIR)/$(FUZZ) >/dev/null
	cmake --build $(FUZZ)/tree -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS; what it finds lands in build/fuzz/NAME.found.
# Then the sequence checker on the host programs and the test PC for as long,
# from a seed of the clock (FUZZ_SEED to choose it); the replay of each
# failing sequence lands in build/fuzz/sequences.found.
FUZZ_SEED ?= $(shell date +%s)
fuzz: all fuzz-build
	@for t in $(FUZZ)/*_fuzz; do \
	  echo "== $$t"; \
	  $$t -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -artifact_prefix=$$t.found/ $$t.found tests/fuzz/corpus/$$(basename $$t) || exit 1; \
	done
	@echo "== sequences from seed $(FUZZ_SEED)"
	@python3 tests/e2e/sequence_checker.py both --seconds $(FUZZ_SECONDS) --seed $(FUZZ_SEED) --jobs $(JOBS) --found $(FUZZ)/sequences.found

# Every test through CTest (labels unit, e2e, dosbox, ...), then the unit and
# host end-to-end tests once more under the sanitizers, then each fuzz target
# over its corpus and for a short run.
test: all sanitized fuzz-build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(SANITIZED)/tree && ctest --output-on-failure -j $(JOBS) -L 'unit|e2e'
	cd $(FUZZ)/tree && ctest --output-on-failure -j $(JOBS) -L fuzz

# The main job: the whole story on the default virtual card, told by the DOS
# executables on the test PC.
demo: all
	@python3 scripts/demo.py

# Size and speed of the DOS executables on the test PC, as one table: file
# and memory sizes, port accesses beside what the card's sequences require,
# instructions executed. It prints the table and writes it into README.md,
# and fails when a run's port accesses differ from the model of the card's
# sequences. It times nothing against a limit; make test runs the same two
# checks (the port model, the README's table) as CTest tests.
bench: all
	@python3 scripts/bench.py

# dist/: QUILLSET.EXE and its documents, their ZIP and a FreeDOS package.
dist: all
	@python3 scripts/dist.py

clean:
	rm -rf build dist
