# make run   install what is missing, build, start the program
# make test  the same, then every test (both programs' tests, then the UTF-16
#            program's core and engine tests under AddressSanitizer +
#            UndefinedBehaviorSanitizer and its engine tests under ThreadSanitizer)
# make bench the benchmarks (optimised build in build-bench)
# Every build but the benchmarks' treats compiler warnings as errors. The sanitizer
# builds keep assert() (no NDEBUG) and build only the tests they run.

PACKAGES := build-essential cmake ninja-build pkg-config qt6-base-dev libpcre2-dev \
            libgtest-dev libgmock-dev libbenchmark-dev libdtl-dev poppler-utils \
            libreoffice-writer-nogui libreoffice-calc-nogui shared-mime-info \
            libvectorscan-dev
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS ?= $(shell nproc)
CTEST := ctest --output-on-failure -j$(JOBS) --timeout 300

.PHONY: run test deps build bench build-asan build-tsan test-main test-asan test-tsan clean

run: build
	./build/uniplurevo $(ARGS)

test: test-main test-asan test-tsan

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi

# The tests' build: optimised for a short build more than for speed; benchmarks are
# built separately (make bench).
build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DPLUREVO_BENCH=OFF -DPLUREVO_WERROR=ON >/dev/null
	cmake --build build -j$(JOBS)

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLUREVO_TESTS=OFF >/dev/null
	cmake --build build-bench -j$(JOBS)

build-asan: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1" \
	  -DPLUREVO_GUI=OFF -DPLUREVO_BENCH=OFF -DPLUREVO_WERROR=ON \
	  -DPLUREVO_SANITIZE=address,undefined >/dev/null
	cmake --build build-asan -j$(JOBS) --target core_tests_uni engine_tests_uni

build-tsan: deps
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1" \
	  -DPLUREVO_GUI=OFF -DPLUREVO_BENCH=OFF -DPLUREVO_WERROR=ON \
	  -DPLUREVO_SANITIZE=thread >/dev/null
	cmake --build build-tsan -j$(JOBS) --target engine_tests_uni

test-main: build
	cd build && $(CTEST)

test-asan: build-asan
	cd build-asan && UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 $(CTEST) -L 'core|engine' -R '^uni\.'

test-tsan: build-tsan
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 $(CTEST) -L engine -R '^uni\.'

clean:
	rm -rf build build-asan build-tsan
