# The two entry points: `make run` and `make test`. Both install what is
# missing, configure and build first.
# The build folders are those of CMakePresets.json: the tests' Debug build
# (preset dev), the optimised app of `make run` (preset release) and the
# sanitizers' build (preset debug-asan, build/asan).
BUILD ?= build/dev
RUN_BUILD ?= build/run
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run run-build install package test sanitize format clean

all: build

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake --preset dev -B $(BUILD)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: run-build
	bash scripts/run-app.sh $(RUN_BUILD)/src/tarnwick

run-build: deps
	cmake --preset release -B $(RUN_BUILD)
	cmake --build $(RUN_BUILD) -j $(JOBS) --target tarnwick

# The optimised app into PREFIX (default /usr/local), stripped; DESTDIR stages it.
# Under sudo the app is built as the user who called it, so the build folder
# stays theirs; only the copying runs as root.
PREFIX ?= /usr/local
install:
	@if [ -n "$${SUDO_USER:-}" ] && [ "$$(id -u)" -eq 0 ] && [ "$$SUDO_USER" != root ]; then \
	  runuser -u "$$SUDO_USER" -- env HOME="$$(getent passwd "$$SUDO_USER" | cut -d: -f6)" $(MAKE) run-build; \
	else \
	  $(MAKE) run-build; \
	fi
	DESTDIR="$(DESTDIR)" cmake --install $(RUN_BUILD) --prefix "$(PREFIX)" --strip

# A Debian package of the same install tree, stripped alike, under /usr, in $(RUN_BUILD).
package: run-build
	cd $(RUN_BUILD) && cpack -G DEB

test: build
	bash scripts/test-session.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 300

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake --preset debug-asan
	cmake --build --preset debug-asan -j $(JOBS)
	bash scripts/test-session.sh ctest --preset debug-asan -j $(JOBS)

# Lays out with .clang-format the lines changed since FORMAT_BASE (by default
# the last commit before the tree was regrouped into one folder per library),
# uncommitted changes included; the rest keeps its hand layout.
FORMAT_BASE ?= f8a1a2f
format:
	@command -v clang-format-diff >/dev/null || { echo "make format: clang-format is missing; install it with \`sudo apt-get install clang-format\`." >&2; exit 1; }
	git diff -U0 --no-color --no-ext-diff $(FORMAT_BASE) -- '*.cpp' '*.h' | clang-format-diff -p1 -i

clean:
	rm -rf build
