# The two entry points: `make run` and `make test`. Both first check that the
# Debian packages they need are there (`make run` only those to build and run,
# `make test` the test tools too), then configure and build.
# The build folders are those of CMakePresets.json: the tests' Debug build
# (preset dev), the optimised app of `make run` (preset release) and the
# sanitizers' build (preset debug-asan, build/asan).
BUILD ?= build/dev
RUN_BUILD ?= build/run
JOBS ?= $(shell nproc)

.PHONY: all deps deps-run deps-package configure build run run-build install uninstall package test sanitize format clean

all: build

# Every package: to build, run and test. `deps-run` only those to build and run.
deps:
	bash scripts/install-deps.sh test

deps-run:
	bash scripts/install-deps.sh run

deps-package:
	bash scripts/install-deps.sh package

configure: deps
	cmake --preset dev -B $(BUILD)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: run-build
	bash scripts/run-app.sh $(RUN_BUILD)/src/tarnwick

run-build: deps-run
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
	@mkdir -p "$(DESTDIR)$(PREFIX)" && find "$(DESTDIR)$(PREFIX)" -type d | sort > $(RUN_BUILD)/folders_before.txt
	DESTDIR="$(DESTDIR)" cmake --install $(RUN_BUILD) --prefix "$(PREFIX)" --strip
	@find "$(DESTDIR)$(PREFIX)" -type d | sort | comm -13 $(RUN_BUILD)/folders_before.txt - > $(RUN_BUILD)/install_folders.txt
	@rm -f $(RUN_BUILD)/folders_before.txt

# Removes what `make install` wrote (build/run/install_manifest.txt) and the
# folders it made for it (build/run/install_folders.txt) once they are empty.
# Settings and data in HOME stay.
uninstall:
	@test -f $(RUN_BUILD)/install_manifest.txt || { echo "make uninstall: $(RUN_BUILD)/install_manifest.txt is missing: nothing was installed from this tree." >&2; exit 1; }
	xargs -d '\n' rm -f < $(RUN_BUILD)/install_manifest.txt
	@if [ -f $(RUN_BUILD)/install_folders.txt ]; then sort -r $(RUN_BUILD)/install_folders.txt | xargs -r -d '\n' rmdir --ignore-fail-on-non-empty; fi
	rm -f $(RUN_BUILD)/install_manifest.txt $(RUN_BUILD)/install_folders.txt

# A Debian package of the same install tree, stripped alike, under /usr, in $(RUN_BUILD).
package: deps-package run-build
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
