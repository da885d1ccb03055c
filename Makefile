# make test  - install what is missing, build with sanitizers, run every test
# make run   - install what is missing, release build, run the program's main job
# make bench - install what is missing (and the bench list), release build of bench/, run the benchmarks
# make fuzz  - install clang, build fuzz/ with libFuzzer and sanitizers, run each target FUZZ_SECONDS

JOBS       ?= $(shell nproc)
# Let ccache share results between clones in different folders.
export CCACHE_BASEDIR  := $(CURDIR)
export CCACHE_NOHASHDIR := true
TEST_DIR   ?= build/test
RELEASE_DIR ?= build/release
# Runs a command holding the lock of a build folder: two builds at once in one folder (two
# `make run` in one clone) would write the same files, so one waits for the other.
locked = mkdir -p $(dir $(1)) && flock $(1).lock
FUZZ_DIR   ?= build/fuzz
FUZZ_SECONDS ?= 300
# Targets fuzzed at once.
FUZZ_JOBS  ?= 4

.PHONY: test run bench setup fuzz

setup:
	@bash scripts/setup.sh

test: setup
	@$(call locked,$(TEST_DIR)) cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
		-DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" \
		-DKESTRUNE_SANITIZE=ON -DKESTRUNE_TESTS=ON >/dev/null
	@$(call locked,$(TEST_DIR)) cmake --build $(TEST_DIR) -j $(JOBS)
	@ctest --test-dir $(TEST_DIR) -j $(JOBS) --output-on-failure

configure_release = $(call locked,$(RELEASE_DIR)) cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DKESTRUNE_TESTS=OFF -DKESTRUNE_BENCH=ON >/dev/null

$(RELEASE_DIR)/build.ninja: setup
	@$(configure_release)

# The program's output alone goes to standard output (`make run | head -1`): the build's goes to standard error.
run: setup $(RELEASE_DIR)/build.ninja
	@$(call locked,$(RELEASE_DIR)) cmake --build $(RELEASE_DIR) -j $(JOBS) >&2
	@bash scripts/run.sh $(RELEASE_DIR)

# The libraries the benchmarks compare with are installed here only, never by `make test`; the
# configuration runs again so that it finds them. Any benchmark that fails fails the target.
bench:
	@bash scripts/setup.sh scripts/debian-packages.txt scripts/bench-packages.txt
	@$(configure_release)
	@$(call locked,$(RELEASE_DIR)) cmake --build $(RELEASE_DIR) -j $(JOBS)
	@failed=""; for b in $(RELEASE_DIR)/bench/bench_*; do \
		[ -x "$$b" ] || continue; echo "== $$b"; "$$b" || failed="$$failed $$(basename $$b)"; \
	done; [ -z "$$failed" ] || { echo "bench: failed:$$failed" >&2; exit 1; }

fuzz:
	@bash scripts/setup.sh scripts/debian-packages.txt scripts/fuzz-packages.txt
	@$(call locked,$(FUZZ_DIR)) cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" \
		-DKESTRUNE_SANITIZE=ON -DKESTRUNE_TESTS=OFF -DKESTRUNE_FUZZ=ON >/dev/null
	@$(call locked,$(FUZZ_DIR)) cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_all
	@bash scripts/fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_JOBS)
