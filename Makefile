# The two entry points: `make run` and `make test`. Both install what is
# missing, configure and build first.
BUILD ?= build/dev
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test sanitize clean

all: build

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	bash scripts/run-app.sh $(BUILD)/src/tarnwick

test: build
	bash scripts/test-session.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 300

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake --preset debug-asan
	cmake --build --preset debug-asan -j $(JOBS)
	bash scripts/test-session.sh ctest --preset debug-asan -j $(JOBS)

clean:
	rm -rf build
