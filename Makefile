# Kivrel's whole set-up: `make run` and `make test` install what is missing, build and go.

# Everything the project needs from Debian, for the build, the tests, the sanitizer and fuzz
# runs, the benchmarks, the window's tests (which render text offscreen, so a font comes too, and
# read the real window back from an X server: its screen by OCR, its clipboard), and
# the package with its checks (dpkg-shlibdeps, file, the desktop entry's validator, man and groff),
# the dump's JSON checked against its schema (python3-jsonschema) and the examples of its manual
# page run as shown (jq, xxd); kivrel-check reads its policy file with toml++ (header only).
PACKAGES := build-essential cmake clang libclang-rt-14-dev \
            googletest libgtest-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev libtomlplusplus-dev \
            qt6-base-dev xvfb xauth xdotool fonts-dejavu-core imagemagick tesseract-ocr xclip \
            python3-jsonschema jq xxd parallel bash-completion \
            dpkg-dev file desktop-file-utils man-db groff-base

JOBS ?= $(shell nproc)
# The configure, build and test preset every target uses (CMakePresets.json): `release` by
# default, `dev` for the everyday build, `ci` in CI.
PRESET ?= release
BUILD := build/$(PRESET)
BIN := $(BUILD)/bin
# `make install` puts Kivrel under PREFIX, within DESTDIR when one is given.
PREFIX ?= /usr/local
DESTDIR ?=

# The test tools that `make test` installs: the peers the sweeps hold Kivrel against
# (assimp-utils, lib3ds-dev) and the packages of real models they read (tests/sweep/real-models.txt).
# Nothing of Kivrel depends on them.
TEST_PACKAGES := assimp-utils lib3ds-dev $(shell awk '/^\//{ print $$2 }' tests/sweep/real-models.txt)

# lintian and appstreamcli, which only `make lint` needs, so that only it installs them.
LINT_PACKAGES := lintian appstream

.PHONY: all deps build test run screenshot bench golden install package lint clean icons

all: build

# Installs only the packages that are missing; when all are there this costs a dpkg query.
deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  sudo=; [ "$$(id -u)" -eq 0 ] || sudo=sudo; \
	  echo "Installing:" $$missing; \
	  $$sudo apt-get update -q && \
	  $$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing; \
	fi

build: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) -j $(JOBS)

test: build
	$(MAKE) deps PACKAGES="$(TEST_PACKAGES)"
	ctest --preset $(PRESET) -j $(JOBS)

# The main job: the window, its open-file dialog on the sample files. Without a display the
# program says so in one line and fails; kivrel-dump shows the same trees as text.
run: build
	cd samples && ../$(BIN)/kivrel

# The README's picture of the window, rendered offscreen from a sample.
screenshot: build
	mkdir -p docs
	$(BIN)/kivrel-make-screenshot samples/scene.3ds docs/screenshot.png

# Benchmarks of the load against the floor, memory per item, the dump's whole process against
# the output floor and its peak memory, the selection lookup, and the window offscreen. They
# write their large files into build/bench-data/ first (about 240 MB). They have a build of their
# own, the release build with the benchmarks, in build/bench/.
bench: deps
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	build/bench/bin/kivrel-load-bench
	build/bench/bin/kivrel-dump-bench
	build/bench/bin/kivrel-window-bench
	build/bench/bin/kivrel-repair-bench
	build/bench/bin/kivrel-diff-bench
	build/bench/bin/kivrel-values-bench
	build/bench/bin/kivrel-scene-bench

# The samples and the golden dumps of them (tests/golden/) written again by this build, after a
# change that is meant to alter them; `git diff` then shows what changed. A damaged sample's dump
# exits with 1.
golden: build
	$(BIN)/kivrel-make-samples samples
	for sample in samples/*.3ds; do \
	  golden=tests/golden/$$(basename $$sample .3ds); \
	  $(BIN)/kivrel-dump $$sample >$$golden.txt || [ $$? -eq 1 ]; \
	  $(BIN)/kivrel-dump --json $$sample >$$golden.json || [ $$? -eq 1 ]; \
	  $(BIN)/kivrel-dump --json-lines $$sample >$$golden.jsonl || [ $$? -eq 1 ]; \
	done

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The two packages, kivrel_<version>_<arch>.deb (the window) and kivrel-dump_<version>_<arch>.deb
# (the command), here in the top directory, for `apt install ./kivrel*.deb`.
package: build
	rm -f $(BUILD)/kivrel*.deb kivrel*.deb
	cd $(BUILD) && cpack -G DEB
	mv $(BUILD)/kivrel*.deb .

# The packages checked as Debian checks them: lintian --pedantic -I says nothing against either,
# and appstreamcli finds no fault in the window's AppStream metadata as its package lays it out.
lint: package
	$(MAKE) deps PACKAGES="$(LINT_PACKAGES)"
	bash dist/tests/check-packages.sh kivrel*.deb

clean:
	rm -rf build

# Renders the icon's PNG sizes from its SVG. The PNGs are committed, so only a change of the
# design needs this, and rsvg-convert with it.
icons:
	$(MAKE) deps PACKAGES=librsvg2-bin
	for s in 16 32 48 64 128 256; do \
	  rsvg-convert -w $$s -h $$s viewer/res/kivrel.svg -o viewer/res/icons/kivrel-$$s.png; \
	done
