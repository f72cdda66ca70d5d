# The two commands of the README, and the build steps under them.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test demo asan tsan fuzz clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# A sample job from the spool-file builder, read back by the reader (its
# pages, names and records, a page edit, a collection), in a machine of
# its own under /tmp.
demo: build
	@$(BUILD)/bin/vqx_demo

# The sanitizer build of the tests (AddressSanitizer and UBSan).
asan: deps
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVQX_SANITIZE=ON -DVQX_BENCH=OFF >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@ctest --test-dir build-asan --output-on-failure -j $(JOBS)

# The threaded code's tests (kernel objects, threads, processes) under
# ThreadSanitizer.
tsan: deps
	@cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVQX_TSAN=ON -DVQX_BENCH=OFF -DVQX_DEMO=OFF >/dev/null
	@cmake --build build-tsan -j $(JOBS) --target test_platform_threads
	@build-tsan/bin/test_platform_threads

# The libFuzzer targets, built with clang, each run for FUZZ_SECONDS on the
# seeds its seed maker writes (a crash fails the run and leaves its input).
FUZZ_SECONDS ?= 30
# Runs fuzz target $(1) on the corpus build-fuzz/$(2) and tells how many
# inputs it tried.
define run_fuzzer
@build-fuzz/bin/$(1) -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -rss_limit_mb=2048 \
  -artifact_prefix=build-fuzz/artifacts/ -print_final_stats=1 build-fuzz/$(2) \
  >build-fuzz/$(1).log 2>&1 || { tail -n 60 build-fuzz/$(1).log; exit 1; }
@echo "$(1): $$(grep -m1 'stat::number_of_executed_units' build-fuzz/$(1).log | awk '{print $$2}') inputs in $(FUZZ_SECONDS) s, no failure"
endef
fuzz: deps
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DVQX_FUZZ=ON -DVQX_TESTS=OFF -DVQX_BENCH=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_ttf make_ttf_seeds fuzz_pdf_font fuzz_spool make_spool_seeds \
	  fuzz_vqfile
	@rm -rf build-fuzz/corpus-ttf && mkdir -p build-fuzz/corpus-ttf build-fuzz/artifacts
	@build-fuzz/bin/make_ttf_seeds build-fuzz/corpus-ttf
	$(call run_fuzzer,fuzz_ttf,corpus-ttf)
	$(call run_fuzzer,fuzz_pdf_font,corpus-ttf)
	@rm -rf build-fuzz/corpus-spool && mkdir -p build-fuzz/corpus-spool
	@build-fuzz/bin/make_spool_seeds build-fuzz/corpus-spool
	$(call run_fuzzer,fuzz_spool,corpus-spool)
	$(call run_fuzzer,fuzz_vqfile,corpus-spool)

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz
