# make run   - install what is missing, build, run the built-in game: in a window
#              when a display is there, else headless
# make test  - install what is missing, build the sanitized debug tree, run every test
# make bench - install what is missing (the benchmarks' peers too), build Release and run every
#              benchmark; fails when any of them fails
# Two jobs more than processors, as ninja itself would choose: a compile
# waits on the disk now and then, and most tests wait on frames, clocks and
# peers far longer than they compute, so on a busy machine the extra jobs
# keep the processors this build may use at work.
JOBS ?= $(shell echo $$(( $$(nproc) + 2 )))
RUN_ARGS ?=

.PHONY: deps run build test test-build bench clean

deps:
	@./scripts/install-deps

build: deps
	@cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF >/dev/null
	@cmake --build build/release -j $(JOBS) --target korvane

RUN_PROGRAM ?= ./build/release/korvane

run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
		echo $(RUN_PROGRAM) $(RUN_ARGS); $(RUN_PROGRAM) $(RUN_ARGS); \
	else \
		echo "no display (DISPLAY and WAYLAND_DISPLAY are unset): running $(RUN_PROGRAM) -headless $(RUN_ARGS), with no window, until its game ends (the built-in game never ends by itself); Ctrl-C stops it"; \
		$(RUN_PROGRAM) -headless $(RUN_ARGS); \
	fi

test-build: deps
	@cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=ON -DKORVANE_WERROR=ON >/dev/null
	@cmake --build build/debug -j $(JOBS)

test: test-build
	cd build/debug && ctest --output-on-failure -j $(JOBS)

bench:
	@./scripts/install-deps --bench
	@cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF -DKORVANE_BENCH=ON >/dev/null
	@cmake --build build/bench -j $(JOBS)
	@status=0; for b in build/bench/bench_*; do \
		[ -f "$$b" ] && [ -x "$$b" ] || continue; \
		echo "== $$b"; $$b || { echo "== FAILED: $$b"; status=1; }; \
	done; exit $$status

clean:
	rm -rf build
