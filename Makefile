# The front door. Each target sets up what it lacks; CMake does the building.
#
#   PHP_CONFIG=...  build against a PHP 8.5 of your own; without it one is fetched into .deps/
#   JOBS=...        how many compilers, or tests, run at once
#   ONLY=...        which parts of the benchmark, servers of the soak or fuzzers to run
#   KEEP=1          leave the demo running until Ctrl-C

JOBS ?= $(shell nproc)
# Debian's Python modules belong to the system's interpreter, which may not be the first on PATH.
PYTHON ?= /usr/bin/python3
OWN_PHP_CONFIG := $(CURDIR)/.deps/php/php-config
PHP_CONFIG ?= $(OWN_PHP_CONFIG)
SOURCES = $(shell find libs src tools tests bench -name '*.cpp' -o -name '*.h' ! -name '*_arginfo.h')

# $(call configure,DIRECTORY,OPTIONS) and $(call build,DIRECTORY,OPTIONS,TARGETS)
configure = cmake -S . -B $(1) -G Ninja --log-level=WARNING -DPHP_CONFIG=$(PHP_CONFIG) \
	-DORVANE_WERROR=$(if $(CI),ON,OFF) $(2) >/dev/null
build = $(call configure,$(1),$(2)) && cmake --build $(1) -j $(JOBS) $(if $(3),--target $(3))
run_tests = ctest --test-dir $(1) -j $(JOBS) --output-on-failure && \
	ORVANE_BUILD=$(1) $(PYTHON) -m pytest -n $(JOBS) tests/e2e

.PHONY: all tools php test-tools test test-plain test-asan test-tsan demo bench soak fuzz install format lint clean
.NOTPARALLEL:

all: tools $(if $(filter $(OWN_PHP_CONFIG),$(PHP_CONFIG)),php)
	@$(call build,build)

tools:
	@scripts/install-packages build

# The tests, the demo and the benchmark always run this PHP, which has every SAPI.
php: tools
	@scripts/install-packages harness
	@scripts/fetch-php

test-tools: php
	@scripts/install-packages test

test: test-plain test-asan test-tsan

test-plain: test-tools
	@$(call build,build,-DORVANE_TESTS=ON)
	$(call run_tests,build)

test-asan: SANITIZERS = address,undefined
test-asan: test-tools
	@$(call build,build/asan,-DORVANE_TESTS=ON -DORVANE_SANITIZE=$(SANITIZERS))
	$(call run_tests,build/asan)

bench: all php
	@PYTHONPATH=tests $(PYTHON) bench/bench.py $(ONLY)

# Only the daemon link has threads. ThreadSanitizer cannot follow a fork that starts more of them, and is too
# slow for the test that fills the queue's memory.
test-tsan: test-tools
	@$(call build,build/tsan,-DORVANE_TESTS=ON -DORVANE_SANITIZE=thread,link_test)
	TSAN_OPTIONS=suppressions=$(CURDIR)/tests/tsan.supp build/tsan/tests/link_test --gtest_brief=1 \
		--gtest_filter='-*Fork*:*Endless*'

soak: all php
	@$(PYTHON) tests/soak.py $(ONLY)

fuzz: FUZZ_SECONDS ?= 600
fuzz: SANITIZERS = fuzzer-no-link,address,undefined
fuzz: test-tools
	@scripts/install-packages fuzz
	@$(call build,build/fuzz,-DCMAKE_CXX_COMPILER=clang++ -DORVANE_TESTS=ON -DORVANE_SANITIZE=$(SANITIZERS),fuzzers)
	@scripts/run-fuzzers build/fuzz $(FUZZ_SECONDS) $(JOBS) $(ONLY)

demo: all php
	@PYTHONPATH=tests $(PYTHON) examples/demo.py $(if $(KEEP),--keep)

install: all
	@cmake --install build

format:
	@scripts/install-packages style
	@clang-format -i $(SOURCES)

lint: test-tools
	@scripts/install-packages style
	@$(call build,build,-DORVANE_TESTS=ON)
	@clang-format --dry-run --Werror $(SOURCES)
	@printf '%s\n' $(filter libs/%.cpp src/%.cpp tools/%.cpp,$(SOURCES)) | xargs -P $(JOBS) -n 1 \
		clang-tidy -p build --quiet --extra-arg=-Wno-error --header-filter='^$(CURDIR)/(libs|src|tools)/' 2>/dev/null

clean:
	rm -rf build
