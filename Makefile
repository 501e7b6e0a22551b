# Kivrel's whole set-up: `make run` and `make test` install what is missing, build and go.

# Everything the project needs from Debian, for the build, the tests, the sanitizer and fuzz
# runs, the benchmarks, and the package with its checks (dpkg-shlibdeps, file, the desktop
# entry's validator, man and groff).
PACKAGES := build-essential cmake clang libclang-rt-14-dev \
            googletest libgtest-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev \
            qt6-base-dev xvfb xauth xdotool \
            dpkg-dev file desktop-file-utils man-db groff-base

JOBS ?= $(shell nproc)
BIN := build/release/bin
# `make install` puts Kivrel under PREFIX, within DESTDIR when one is given.
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps build test run bench install package clean icons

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

# The main job: the chunk trees of the sample files. A damaged sample ends kivrel-dump with
# status 1, which is its answer, not a failure of the run.
run: build
	$(BIN)/kivrel-dump samples/*.3ds || [ $$? -eq 1 ]

# Benchmarks of the load against the floor, memory per item and the dump's whole process. They
# write their large files into build/bench-data/ first (about 240 MB).
bench: build
	$(BIN)/kivrel-load-bench

install: build
	DESTDIR="$(DESTDIR)" cmake --install build/release --prefix "$(PREFIX)"

# kivrel_<version>_<arch>.deb, here in the top directory, for `apt install ./kivrel_*.deb`.
package: build
	rm -f build/release/kivrel_*.deb
	cd build/release && cpack -G DEB
	mv build/release/kivrel_*.deb .

clean:
	rm -rf build

# Renders the icon's PNG sizes from its SVG (the PNGs are committed; needs librsvg2-bin).
icons:
	for s in 16 32 48 64 128 256; do \
	  rsvg-convert -w $$s -h $$s viewer/res/kivrel.svg -o viewer/res/icons/kivrel-$$s.png; \
	done
