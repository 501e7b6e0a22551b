# Kivrel's whole set-up: `make run` and `make test` install what is missing, build and go.

# Everything the project needs from Debian, for the build, the tests, the sanitizer and fuzz
# runs, and the benchmarks. The window's tests render text offscreen, so a font comes too.
PACKAGES := build-essential cmake clang libclang-rt-14-dev \
            googletest libgtest-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev \
            qt6-base-dev xvfb xauth xdotool fonts-dejavu-core

JOBS ?= $(shell nproc)
BIN := build/release/bin

.PHONY: all deps build test run screenshot clean icons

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
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

test: build
	ctest --preset release -j $(JOBS)

# The main job: the window, its open-file dialog on the sample files. Without a display the
# program says so in one line and fails; kivrel-dump shows the same trees as text.
run: build
	cd samples && ../$(BIN)/kivrel

# The README's picture of the window, rendered offscreen from a sample.
screenshot: build
	mkdir -p docs
	$(BIN)/kivrel-make-screenshot samples/scene.3ds docs/screenshot.png

clean:
	rm -rf build

# Renders the icon's PNG sizes from its SVG (the PNGs are committed; needs librsvg2-bin).
icons:
	for s in 16 32 48 64 128 256; do \
	  rsvg-convert -w $$s -h $$s viewer/res/kivrel.svg -o viewer/res/icons/kivrel-$$s.png; \
	done
