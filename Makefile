# Top-level commands. `make test` and `make demo` are the two a new user needs.
JOBS        := $(shell nproc)
# Most long tests wait on real processes, sockets and the wall clock rather than
# compute, so `make test` runs at least four at once even on fewer cores; the
# real-time tests run one at a time, the unit tests beside them at nice 19
# (tools/run-tests.sh).
TEST_JOBS   := $(shell n=$$(nproc); echo $$(( n < 4 ? 4 : n )))
BUILD_TYPE  ?= RelWithDebInfo
CMAKE_FLAGS ?=
export CCACHE_BASEDIR  := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: deps configure build test demo soak video-rate many-calls asan tsan bench fuzz tsa clean

# SKIP_DEPS=1 leaves the packages alone (.ci/run installs them once up front).
deps:
	@[ -n "$(SKIP_DEPS)" ] || ./tools/install-deps.sh

configure: deps
	@cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@ninja -C build

test: build
	@./tools/run-tests.sh build $(TEST_JOBS)

demo: build
	@./tools/run-demo.sh build

# The long call for 30 minutes (CI runs its 3-minute form): both services'
# resources and what each application receives, sampled every 10 s, as a
# table on the terminal and in build/long_call_samples.tsv, plotted beside it
# in build/long_call.png.
soak: build
	@KIV_LONG_CALL_SECONDS=1800 KIV_LONG_CALL_TABLE=$(CURDIR)/build/long_call_samples.tsv \
	  build/test/call_acceptance/call_acceptance_tests_unittests --gtest_filter='LongCallTest.*'
	@/usr/bin/python3 tools/plot-long-call.py build/long_call_samples.tsv build/long_call.png

# The video sender's rate at the defaults, second by second through a clean
# and a 10 % loss call beside the aiortc pair's: a table on the terminal and
# in build/video_rate_seconds.tsv, plotted beside it in build/video_rate.png.
video-rate: build
	@rm -f build/video_rate_seconds.tsv
	@KIV_VIDEO_RATE_TABLE=$(CURDIR)/build/video_rate_seconds.tsv \
	  build/bench/call_acceptance/video_rate_benchmark
	@/usr/bin/python3 tools/plot-video-rate.py build/video_rate_seconds.tsv build/video_rate.png

# Ten two-way calls at once (five with video), each participant's reception
# sampled every 10 s and each service's CPU beside its kind's alone (ctest
# does not run it).
many-calls: build
	@build/test/call_acceptance/call_acceptance_tests_unittests --gtest_filter='ManyCallsTest.*'

asan: deps
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIV_SANITIZE=ON -DKIV_BENCH=OFF >/dev/null
	@ninja -C build-asan
	@cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest -j$(JOBS) --output-on-failure --timeout 900

tsan: deps
	@cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIV_TSAN=ON -DKIV_BENCH=OFF >/dev/null
	@ninja -C build-tsan
	@cd build-tsan && TSAN_OPTIONS="second_deadlock_stack=1 suppressions=$(CURDIR)/tools/tsan-suppressions.txt" ctest -j$(JOBS) --output-on-failure --timeout 900

bench: deps
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_BENCH=ON >/dev/null
	@ninja -C build-bench
	@./tools/run-benchmarks.sh build-bench

# The fuzz build has no debug information: a crash report still names each
# frame's function (the executables export their symbols); rebuild with
# -DKIV_DEBUG_INFO=-g1 for its lines.
fuzz: deps
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIV_DEBUG_INFO=-g0 -DKIV_FUZZ=ON -DKIV_BENCH=OFF \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@./tools/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS)

# clang's thread-safety analysis over every source, diagnostics only: no code
# is generated and nothing is linked (cmake/BuildSpeed.cmake, KIV_SYNTAX_ONLY).
tsa: deps
	@cmake -S . -B build-tsa -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIV_DEBUG_INFO=-g0 -DKIV_BENCH=ON \
	  -DKIV_SYNTAX_ONLY=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@ninja -C build-tsa $$(ninja -C build-tsa -t targets all | sed -n 's/^\([^:]*\.o\): .*/\1/p')

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz build-tsa
