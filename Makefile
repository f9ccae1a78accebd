# Thin wrapper around CMake so that a newcomer needs two commands.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: all build pgo run test sanitize tsan bench install deb windows aarch64 cross-check clean

all: build

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVEXIL_JOBS=$(JOBS) >/dev/null
	cmake --build build -j $(JOBS)

# The engine of `make run` is profile-guided: built instrumented in build-pgo, trained on
# `vexil bench`, then built again with the counts. It plays with the book and tables of build/.
pgo: build
	find build-pgo -name '*.gcda' -delete 2>/dev/null || true
	cmake -S . -B build-pgo -DCMAKE_BUILD_TYPE=Release -DVEXIL_PGO=generate >/dev/null
	cmake --build build-pgo -j $(JOBS) --target vexil
	cd build-pgo && ./vexil bench >/dev/null
	cmake -S . -B build-pgo -DCMAKE_BUILD_TYPE=Release -DVEXIL_PGO=use >/dev/null
	cmake --build build-pgo -j $(JOBS) --target vexil

run: pgo
	cd build && ../build-pgo/vexil

test: build
	cd build && ctest --output-on-failure -j $(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVEXIL_SANITIZE=ON -DVEXIL_JOBS=$(JOBS) >/dev/null
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS)

# The threaded search under ThreadSanitizer, four threads throughout: the unit tests of the
# threads and the shared table, a short bench, and the thinking transcripts (pondering and
# several lines among them). Any report of the tool fails the run.
TSAN_TRANSCRIPTS = think_uci think_xboard ponder_uci search_uci threads_uci
tsan:
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXIL_TSAN=ON >/dev/null
	cmake --build build-tsan -j $(JOBS) --target vexil vexil_tests book
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 tests/vexil_tests --gtest_filter='SearchThreads*:SharedTable*'
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ./vexil bench 4 7 >bench-threads.txt && tail -2 bench-threads.txt
	for name in $(TSAN_TRANSCRIPTS); do \
	  TSAN_OPTIONS=halt_on_error=1 VEXIL_SANITIZED=1 VEXIL_THREADS=4 python3 tests/run_transcript.py \
	    build-tsan/vexil tests/transcripts/$$name.in tests/transcripts/$$name.out \
	    build-tsan/transcript-$$name || exit 1; \
	done

# The engine, vexil-book and egtbgen in PREFIX/bin, the book and tables in PREFIX/share/vexil,
# the manual page in PREFIX/share/man/man6 (DESTDIR works as usual).
install:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) -DVEXIL_JOBS=$(JOBS) >/dev/null
	cmake --build build -j $(JOBS)
	cmake --install build

# build-deb/vexil_VERSION_amd64.deb: portable programs, the book and tables of build/.
deb: build
	package/make-deb.sh build build-deb

# Cross builds with the book and tables of build/, statically linked: build-windows/vexil.exe
# and the archive build-windows/vexil-VERSION-windows-x86-64.zip (MinGW-w64), build-aarch64/vexil
# and build-aarch64/vexil-VERSION-linux-aarch64.tar.gz (64-bit ARM Linux). cross-check makes
# both and runs their tests under wine and qemu-user. The compilers and emulators are installed
# with apt-get when missing.
windows: build
	JOBS=$(JOBS) package/make-cross.sh windows

aarch64: build
	JOBS=$(JOBS) package/make-cross.sh aarch64

cross-check: build
	JOBS=$(JOBS) package/make-cross.sh windows check
	JOBS=$(JOBS) package/make-cross.sh aarch64 check

bench: build
	./tests/bench/perft-bench.py build/vexil
	./build/vexil bench
	./build/vexil_evalbench
	./tests/bench/endgame-bench.py --engine build/vexil

clean:
	rm -rf build build-sanitize build-tsan build-deb build-pgo build-windows build-aarch64
