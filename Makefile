# Pennaro: `make run` builds and starts the editor, `make test` builds and runs every suite.
# Both install what they need first (Debian packages and the npm lockfile).

SHELL := /bin/bash
BUILD := build/host
JOBS ?= $(shell nproc)

APT_PACKAGES := \
	build-essential cmake pkg-config \
	qt6-base-dev qt6-webengine-dev qt6-webchannel-dev libqt6webenginecore6-bin \
	libboost-json1.81-dev libicu-dev \
	libcmark-gfm-dev libcmark-gfm-extensions-dev cmark-gfm \
	libfreetype-dev libharfbuzz-dev zlib1g-dev libwebp-dev \
	libjpeg62-turbo-dev libpng-dev libgif-dev \
	libcurl4-openssl-dev libbrotli-dev libfontconfig-dev fonts-liberation2 fonts-dejavu-core fonts-noto-color-emoji \
	fonts-noto-core fonts-noto-cjk qt6-translations-l10n \
	clang libclang-rt-14-dev \
	g++-mingw-w64-x86-64 wine wine64 googletest \
	libgtest-dev libgmock-dev libbenchmark-dev \
	xvfb xauth xdotool libxcb1-dev poppler-utils qpdf chromium \
	python3

.PHONY: deps apt-deps build front host run test test-host test-front test-e2e test-fuzz test-asan fuzz fuzz-build test-windows bench clean

# Quick when everything is present: apt only runs when a package is missing,
# npm ci only when the lockfile changed since the last install.
deps: node_modules/.installed

apt-deps:
	@missing=""; for p in $(APT_PACKAGES); do \
		[ "$$(dpkg-query -W -f='$${db:Status-Status}' $$p 2>/dev/null)" = installed ] || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
		echo "installing:$$missing"; \
		SUDO=$$( [ "$$(id -u)" = 0 ] || echo sudo ); \
		$$SUDO apt-get update -q && \
		DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -q $$missing; \
	fi

node_modules/.installed: package.json package-lock.json | apt-deps
	@command -v npm >/dev/null || { SUDO=$$( [ "$$(id -u)" = 0 ] || echo sudo ); \
		$$SUDO apt-get update -q && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -q nodejs npm; }
	npm ci --no-audit --no-fund
	@touch $@

front: deps
	npx vite build

host: front
	cmake -S host -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPENNARO_DIST=$(CURDIR)/dist >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

build: host

# The web engine cannot sandbox itself as root (as in containers): run unsandboxed only then.
run: build
	@if [ "$$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1 \
		QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox $$QTWEBENGINE_CHROMIUM_FLAGS"; fi; \
	$(BUILD)/pennaro $(ARGS)

test-host: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-front: deps
	npx tsc --noEmit
	npx vitest run --passWithNoTests

test-e2e: build
	@if [ -f tests/e2e/run.mjs ]; then node tests/e2e/run.mjs; else echo "no end-to-end suite yet"; fi

# The libFuzzer harnesses under host/fuzz: clang with address and undefined-behaviour sanitizers.
FUZZ_BUILD := build/fuzz
FUZZ_SECONDS ?= 60
FUZZ_HARNESSES = $(notdir $(basename $(wildcard host/fuzz/fuzz_*.cpp)))
FUZZ_ENV = LSAN_OPTIONS=suppressions=$(CURDIR)/host/fuzz/lsan.supp UBSAN_OPTIONS=print_stacktrace=1

fuzz-build: apt-deps
	cmake -S host -B $(FUZZ_BUILD) -DPENNARO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# Each harness for FUZZ_SECONDS on a scratch copy of its corpus; new findings stay in build/fuzz.
fuzz: fuzz-build
	@for h in $(FUZZ_HARNESSES); do \
		mkdir -p $(FUZZ_BUILD)/corpus/$$h $(FUZZ_BUILD)/findings/$$h; \
		echo "== $$h ($(FUZZ_SECONDS) s)"; \
		$(FUZZ_ENV) $(FUZZ_BUILD)/fuzz/$$h -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
			-artifact_prefix=$(FUZZ_BUILD)/findings/$$h/ \
			$(FUZZ_BUILD)/corpus/$$h host/fuzz/corpus/$$h 2>&1 | \
			grep -E '^(stat::|==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written|Done )' || true; \
	done

# A regression run: every harness once over its checked-in corpus, so a fixed crash stays fixed.
test-fuzz: fuzz-build
	@for h in $(FUZZ_HARNESSES); do \
		$(FUZZ_ENV) $(FUZZ_BUILD)/fuzz/$$h -runs=0 -artifact_prefix=$(FUZZ_BUILD)/ \
			host/fuzz/corpus/$$h >$(FUZZ_BUILD)/$$h.log 2>&1 \
			&& echo "ok   $$h" || { echo "FAIL $$h"; tail -30 $(FUZZ_BUILD)/$$h.log; exit 1; }; \
	done

# The GoogleTest suites built and run with the address and undefined-behaviour sanitizers.
# The instrumentation makes the compiler's flow warnings misfire; they stay warnings here.
ASAN_BUILD := build/asan
ASAN_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer \
	-Wno-error=restrict -Wno-error=maybe-uninitialized -Wno-error=stringop-overflow -Wno-error=array-bounds
test-asan: front
	cmake -S host -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPENNARO_DIST=$(CURDIR)/dist \
		"-DCMAKE_CXX_FLAGS=$(ASAN_FLAGS)" "-DCMAKE_C_FLAGS=$(ASAN_FLAGS)" \
		"-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 $(FUZZ_ENV) ctest --output-on-failure -j $(JOBS)

test: test-front test-host test-fuzz test-e2e

# The host's libraries that need no Qt, cross-compiled for Windows and tested under Wine.
# ICU and cmark-gfm have no mingw build in Debian: they are built from Debian's source packages.
WINDOWS_BUILD := build/windows
WINDOWS_DEPS := build/windows-deps

test-windows: apt-deps
	host/windows/fetch_sources.sh icu $(WINDOWS_DEPS)/icu
	host/windows/fetch_sources.sh cmark-gfm $(WINDOWS_DEPS)/cmark-gfm
	cmake -S host/windows -B $(WINDOWS_BUILD) --toolchain $(CURDIR)/host/windows/mingw-w64-x86_64.cmake \
		-DPENNARO_ICU_SOURCE=$(CURDIR)/$(WINDOWS_DEPS)/icu -DPENNARO_CMARK_SOURCE=$(CURDIR)/$(WINDOWS_DEPS)/cmark-gfm >/dev/null
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	cd $(WINDOWS_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	bash host/bench/run.sh

clean:
	rm -rf build dist
