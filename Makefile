# Keymora: every target installs what it needs first (Debian 12).
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all deps configure build run install test test-sanitize bench-build bench fuzz fuzz-smoke clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/src/app/keymora

# The program, its desktop entry, the ".kymo" type and the icons under $(PREFIX);
# DESTDIR=... stages them elsewhere (for a package).
install: build
	cmake -S . -B $(BUILD_DIR) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --install $(BUILD_DIR)

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 600

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(BUILD_DIR)-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKEYMORA_SANITIZE=ON
	cmake --build $(BUILD_DIR)-asan -j $(JOBS)
	cd $(BUILD_DIR)-asan && QT_QPA_PLATFORM=offscreen UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j $(JOBS) --timeout 900

# The benchmark programs, built but not run (CI builds them so that they cannot rot).
bench-build: deps
	cmake -S . -B $(BUILD_DIR)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKEYMORA_BUILD_TESTS=OFF -DKEYMORA_BUILD_BENCH=ON
	cmake --build $(BUILD_DIR)-bench -j $(JOBS)

# Runs each benchmark program (only the executables: the build folder also holds Qt's
# *_autogen folders under the same prefix), then the whole-process figures side by side
# with KeePassXC and the start-up time (keymora_bench_open runs there, on generated files).
bench: bench-build
	@bash scripts/install-deps.sh --bench
	@set -e; for b in $(BUILD_DIR)-bench/bench/keymora_bench_*; do \
		case "$$b" in */keymora_bench_open) continue ;; esac; \
		if [ -f "$$b" ] && [ -x "$$b" ]; then echo "== $$b"; "$$b"; fi; \
	done
	@echo "== bench/side_by_side.py"
	@python3 bench/side_by_side.py --build-dir $(BUILD_DIR)-bench

fuzz:
	@bash scripts/install-deps.sh --fuzz
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_DIR)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKEYMORA_BUILD_TESTS=OFF -DKEYMORA_BUILD_FUZZ=ON
	cmake --build $(BUILD_DIR)-fuzz -j $(JOBS)

# Each fuzz target in turn for FUZZ_SECONDS (a minute), from nothing and with a fixed seed (a
# failure here comes back the same way on a developer's machine): a target that stops
# at once (a crash, a failed check, a leak) fails the run, so that a broken target is seen when
# it breaks. What made it stop is left in the fuzz build folder (crash-*, leak-*, timeout-*).
FUZZ_SECONDS ?= 60
fuzz-smoke: fuzz
	@set -e; for t in $(BUILD_DIR)-fuzz/fuzz/fuzz_*; do \
		if [ -f "$$t" ] && [ -x "$$t" ]; then \
			echo "== $$t ($(FUZZ_SECONDS) s)"; \
			log="$$t.log"; status=0; \
			"$$t" -seed=1 -max_total_time=$(FUZZ_SECONDS) -timeout=60 -print_final_stats=1 \
				-artifact_prefix=$(BUILD_DIR)-fuzz/ >"$$log" 2>&1 || status=$$?; \
			tail -n 25 "$$log"; \
			test "$$status" -eq 0; \
		fi; \
	done

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-asan $(BUILD_DIR)-bench $(BUILD_DIR)-fuzz
