# make test  - install what is missing, build with sanitizers, run every test
# make run   - install what is missing, release build, run the program's main job
# make bench - install what is missing, release build of bench/, run the benchmarks

JOBS       ?= $(shell nproc)
# Let ccache share results between clones in different folders.
export CCACHE_BASEDIR  := $(CURDIR)
export CCACHE_NOHASHDIR := true
TEST_DIR   ?= build/test
RELEASE_DIR ?= build/release
# Runs a command holding the lock of a build folder: two builds at once in one folder (two
# `make run` in one clone) would write the same files, so one waits for the other.
locked = mkdir -p $(dir $(1)) && flock $(1).lock

.PHONY: test run bench setup

setup:
	@bash scripts/setup.sh

test: setup
	@$(call locked,$(TEST_DIR)) cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
		-DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" \
		-DKESTRUNE_SANITIZE=ON -DKESTRUNE_TESTS=ON >/dev/null
	@$(call locked,$(TEST_DIR)) cmake --build $(TEST_DIR) -j $(JOBS)
	@ctest --test-dir $(TEST_DIR) -j $(JOBS) --output-on-failure

$(RELEASE_DIR)/build.ninja: setup
	@$(call locked,$(RELEASE_DIR)) cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DKESTRUNE_TESTS=OFF -DKESTRUNE_BENCH=ON >/dev/null

# The program's output alone goes to standard output (`make run | head -1`): the build's goes to standard error.
run: setup $(RELEASE_DIR)/build.ninja
	@$(call locked,$(RELEASE_DIR)) cmake --build $(RELEASE_DIR) -j $(JOBS) >&2
	@bash scripts/run.sh $(RELEASE_DIR)

bench: setup $(RELEASE_DIR)/build.ninja
	@$(call locked,$(RELEASE_DIR)) cmake --build $(RELEASE_DIR) -j $(JOBS)
	@for b in $(RELEASE_DIR)/bench/bench_*; do [ -x "$$b" ] && echo "== $$b" && "$$b"; done; true
