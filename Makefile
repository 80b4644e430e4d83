# make run   install what is missing, build, start the program
# make test  the same, then every test (both programs' tests, then the UTF-16
#            program's core and engine tests under AddressSanitizer +
#            UndefinedBehaviorSanitizer and its engine tests under ThreadSanitizer)
# make bench the benchmarks (optimised build in build-bench)
# make fuzz  the libFuzzer targets of fuzz/ (clang, build-fuzz), each run for
#            FUZZ_SECONDS (default 60) from its seed corpus in fuzz/corpus/
# make install PREFIX=/usr/local   build, then install the programs (and their desktop
#            modules in lib/plurevo), desktop entries, icon, metainfo, MIME type, man
#            pages and bash completion
# make package                     build, then the Debian package (build/plurevo_*.deb)
# Every build but the benchmarks' treats compiler warnings as errors. The sanitizer
# builds keep assert() (no NDEBUG) and build only the tests they run.

PACKAGES := build-essential cmake ninja-build pkg-config qt6-base-dev libpcre2-dev \
            libgtest-dev libgmock-dev libbenchmark-dev libdtl-dev poppler-utils \
            libreoffice-writer-nogui libreoffice-calc-nogui shared-mime-info help2man appstream \
            libvectorscan-dev libjemalloc-dev
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS ?= $(shell nproc)
CTEST := ctest --output-on-failure -j$(JOBS) --timeout 300

PREFIX ?= /usr/local

.PHONY: run test deps build bench install package build-asan build-tsan test-main test-asan test-tsan \
        clean build-fuzz fuzz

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

install: build
	cmake --install build --prefix $(PREFIX)

package: build
	cmake --build build --target package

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

FUZZ_SECONDS ?= 60
FUZZ_TARGETS := fuzz_project_file fuzz_text_decode fuzz_escapes fuzz_replace_bytes

FUZZ_PACKAGES := clang libclang-rt-14-dev libfuzzer-14-dev

build-fuzz: deps
	@$(MAKE) --no-print-directory deps PACKAGES="$(FUZZ_PACKAGES)"
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1" -DPLUREVO_GUI=OFF -DPLUREVO_TESTS=OFF \
	  -DPLUREVO_BENCH=OFF -DPLUREVO_FUZZ=ON -DPLUREVO_SANITIZE=address,undefined >/dev/null
	cmake --build build-fuzz -j$(JOBS) --target $(FUZZ_TARGETS)

# Each target starts from its seed corpus (copied, so that the repository's stays small)
# and stops at the first finding, which then fails the make.
fuzz: build-fuzz
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p build-fuzz/corpus/$$t && cp -n fuzz/corpus/$$t/* build-fuzz/corpus/$$t/ 2>/dev/null; \
	  echo "== $$t ($(FUZZ_SECONDS) s)"; \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ./build-fuzz/fuzz/$$t \
	    -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -timeout=30 -rss_limit_mb=4096 \
	    -artifact_prefix=build-fuzz/$$t- build-fuzz/corpus/$$t || exit 1; \
	done

clean:
	rm -rf build build-asan build-tsan build-fuzz
