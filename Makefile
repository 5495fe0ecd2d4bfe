# The two commands a fresh machine needs: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test bench fuzz install package clean

all: build

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The main job: run the sample batch script on the bundled texts.
run: build
	bash scripts/run-sample.sh $(BUILD)
	@# With a display, the Controller opens too, with the sample's word list in its tool.
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  echo "== verbarium7 (close it to end make run)"; \
	  cd $(BUILD)/sample-run && VERBARIUM_SESSION=make-run ../bin/verbarium7 $$(ls results/*.lst 2>/dev/null | head -n 1); \
	fi

# Pictures of every window and page, with the sample texts and results, in docs/screenshots/.
screenshots: build
	bash scripts/make-screenshots.sh $(BUILD)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	bash scripts/install-deps.sh --bench
	bash scripts/run-bench.sh $(BUILD)

# Each fuzz target for FUZZ_SECONDS, one after the other, in a clang build of its own that
# holds only the fuzz targets and the libraries they use. One line per target; non-zero exit
# when any target found something (inputs in $(BUILD)-fuzz/fuzz-artifacts/<name>/).
FUZZ_SECONDS ?= 30
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DVB_BUILD_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target vb_fuzz_targets
	bash scripts/run-fuzz.sh $(BUILD)-fuzz $(FUZZ_SECONDS)

install: build
	cmake --install $(BUILD)

# The Debian package $(BUILD)/verbarium7_<version>_<arch>.deb (CPack; dependencies from
# dpkg-shlibdeps). packaging/check-install.sh --deb FILE checks it as CI does.
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(BUILD)-fuzz
