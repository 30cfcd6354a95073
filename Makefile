# Front door for building and checking Rootwise. Every target first makes sure
# the Debian packages it needs are there (scripts/install-deps is a no-op when
# nothing is missing).

BUILD     ?= build
ASAN      ?= build-asan
FUZZBUILD ?= build-fuzz
BENCHBUILD ?= build-bench
WERROR    ?= OFF
JOBS      ?= $(shell nproc)
FUZZ_SECONDS ?= 60

CMAKE_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROOTWISE_WERROR=$(WERROR)

.PHONY: all deps build run test bench fuzz asan deb clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/app/rootwise

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Measured in a build folder of its own, optimised as a release is. The
# repeated solver benchmarks run interleaved, so that a busy machine weighs on
# both sides of a ratio alike.
bench: deps
	@cmake -S . -B $(BENCHBUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BENCHBUILD) -j $(JOBS) --target rootwise_bench rootwise_ui_bench rootwise_plot_bench rootwise_startup_bench
	$(BENCHBUILD)/bench/rootwise_bench --benchmark_enable_random_interleaving=true
	$(BENCHBUILD)/bench/rootwise_ui_bench
	$(BENCHBUILD)/bench/rootwise_plot_bench
	$(BENCHBUILD)/bench/rootwise_startup_bench

asan: deps
	@cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DROOTWISE_WERROR=$(WERROR) \
	    -DROOTWISE_SANITIZE=ON -DROOTWISE_E2E=OFF >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	    ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS)

# Under the sanitizers' instrumentation clang cannot always honour an unroll
# pragma and says so (-Wpass-failed); that is a missed optimisation of this
# build, not a fault in the code, so it stays a warning here.
fuzz: deps
	@cmake -S . -B $(FUZZBUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_CXX_COMPILER=clang++ -DROOTWISE_WERROR=$(WERROR) \
	    -DCMAKE_CXX_FLAGS=-Wno-error=pass-failed \
	    -DROOTWISE_FUZZ=ON -DROOTWISE_UI=OFF >/dev/null
	@cmake --build $(FUZZBUILD) -j $(JOBS)
	fuzz/run-all $(FUZZBUILD)/fuzz $(FUZZ_SECONDS)

# The Debian package, built from a copy of the tree in build-deb/ and checked
# (lintian, its contents, the unpacked program); the package lands in dist/.
deb: deps
	scripts/make-deb $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZBUILD) $(BENCHBUILD) build-deb dist
