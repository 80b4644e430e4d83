# make run   install what is missing, build, start the program
# make test  the same, then every test (plain build, AddressSanitizer +
#            UndefinedBehaviorSanitizer build of the core, ThreadSanitizer build
#            of the engine)

PACKAGES := build-essential cmake ninja-build pkg-config qt6-base-dev libpcre2-dev \
            libgtest-dev libgmock-dev libbenchmark-dev libdtl-dev poppler-utils \
            libreoffice-writer-nogui libreoffice-calc-nogui shared-mime-info
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS ?= $(shell nproc)
CTEST := ctest --output-on-failure -j$(JOBS) --timeout 300

.PHONY: run test deps build build-asan build-tsan test-main test-asan test-tsan clean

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

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build build -j$(JOBS)

build-asan: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLUREVO_GUI=OFF \
	  -DPLUREVO_BENCH=OFF -DPLUREVO_SANITIZE=address,undefined >/dev/null
	cmake --build build-asan -j$(JOBS)

build-tsan: deps
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLUREVO_GUI=OFF \
	  -DPLUREVO_BENCH=OFF -DPLUREVO_SANITIZE=thread >/dev/null
	cmake --build build-tsan -j$(JOBS) --target engine_tests_uni engine_tests_ansi

test-main: build
	cd build && $(CTEST)

test-asan: build-asan
	cd build-asan && UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 $(CTEST) -L 'core|engine'

test-tsan: build-tsan
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 $(CTEST) -L engine

clean:
	rm -rf build build-asan build-tsan
