# The build steps behind the README's commands (`./run test` and `./run demo`
# install make first; where it is installed, `make test` and `make demo` are
# the same). Every build made here treats warnings as errors.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS := -G Ninja -DVQX_WERROR=ON

.PHONY: all deps configure build test demo bench asan tsan fuzz check-format check-layers clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# In a machine of its own under /tmp: a sample document printed through
# the GDI stand-in on the virtual printer (its driver records the job) and
# the job converted to PDF; then a sample job from the spool-file builder,
# read back by the reader (its pages, names and records, a page edit, a
# collection), a job converted to PDF, and its pages drawn through the
# reader library into PNG pictures beside the PDF file.
demo: build
	@$(BUILD)/bin/vqx_demo

# Every benchmark program (bench/bench_*), built for speed in a folder of its
# own and run one after the other; each shows its last line: its name, its
# figure and its goal. The whole output of each is in build-bench/<name>.log.
# Fails when a benchmark misses its goal or fails. Built without VQX_WERROR:
# GCC 12's optimiser warns falsely (-Wrestrict) in std::string code at -O3.
bench: deps
	@scripts/install-deps bench
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVQX_TESTS=OFF -DVQX_DEMO=OFF >/dev/null
	@cmake --build build-bench -j $(JOBS) >build-bench/build.log 2>&1 || { tail -n 40 build-bench/build.log; exit 1; }
	@status=0; for program in build-bench/bin/bench_*; do \
	  name=$$(basename "$$program"); log=build-bench/$$name.log; \
	  "$$program" >"$$log" 2>&1 || status=1; \
	  line=$$(tail -n 1 "$$log"); \
	  case "$$line" in "$$name: "*) echo "$$line" ;; *) echo "$$name: no result (see $$log)"; status=1 ;; esac; \
	done; exit $$status

# The sanitizer build of the tests (AddressSanitizer and UBSan). With
# ASAN_TESTS=parsers, only the test programs of the parsers of outside
# input are built and run (as CI does).
asan: deps
	@cmake -S . -B build-asan $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DVQX_SANITIZE=ON -DVQX_BENCH=OFF \
	  -DVQX_DEMO=OFF >/dev/null
	@cmake --build build-asan -j $(JOBS) $(if $(ASAN_TESTS),--target tests_$(ASAN_TESTS))
	@ctest --test-dir build-asan --output-on-failure -j $(JOBS) $(if $(ASAN_TESTS),-L '^$(ASAN_TESTS)$$')

# The threaded code's tests (kernel objects, threads, processes, the
# display's thread, the viewer's conversion thread and the page view's redraw
# thread, the PDF writer's content deflating thread, and the dispatcher
# program with its pipe server) under
# ThreadSanitizer, which is told to pass over races inside libraries that are
# not ours (scripts/tsan.supp).
tsan: deps
	@cmake -S . -B build-tsan $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DVQX_TSAN=ON -DVQX_BENCH=OFF -DVQX_DEMO=OFF \
	  >/dev/null
	@cmake --build build-tsan -j $(JOBS) --target test_platform_threads test_viewer_conversion test_pdf \
	  test_dispatcher test_platform_display test_viewer_pageview
	@export TSAN_OPTIONS="suppressions=$(CURDIR)/scripts/tsan.supp $$TSAN_OPTIONS" && \
	  build-tsan/bin/test_platform_threads && \
	  build-tsan/bin/test_platform_display && \
	  build-tsan/bin/test_viewer_conversion && \
	  build-tsan/bin/test_viewer_pageview --gtest_filter='PageViewWindowTest.*' && \
	  build-tsan/bin/test_pdf --gtest_filter='CContentDeflaterTest.*:PagesWrittenBehindTest.*:CPdfFileImagesTest.*' && \
	  build-tsan/bin/test_dispatcher

# The libFuzzer targets, built with clang, run side by side (JOBS at once),
# each for FUZZ_SECONDS on a corpus of its own that starts with the seeds
# of its seed makers (SEEDS_<target>). A crash fails the run and leaves its
# input in build-fuzz/artifacts.
FUZZ_SECONDS ?= 30
FUZZERS := fuzz_ttf fuzz_pdf_font fuzz_spool fuzz_vqfile fuzz_devmode_a fuzz_devmode_w fuzz_hive fuzz_ini fuzz_link fuzz_pdf_images fuzz_converter fuzz_dispatcher_records \
  fuzz_render fuzz_ttf_subset fuzz_collection fuzz_pipe_client fuzz_reader_library fuzz_job_capture
SEEDS_fuzz_ttf := make_ttf_seeds
SEEDS_fuzz_pdf_font := make_ttf_seeds
SEEDS_fuzz_spool := make_spool_seeds
SEEDS_fuzz_vqfile := make_spool_seeds
SEEDS_fuzz_converter := make_spool_seeds
SEEDS_fuzz_devmode_a := make_devmode_seeds_a
SEEDS_fuzz_devmode_w := make_devmode_seeds_w
SEEDS_fuzz_hive := make_hive_seeds
SEEDS_fuzz_ini := make_ini_seeds
SEEDS_fuzz_link := make_link_seeds
SEEDS_fuzz_dispatcher_records := make_dispatcher_seeds
SEEDS_fuzz_pdf_images := make_image_seeds
SEEDS_fuzz_render := make_spool_seeds
SEEDS_fuzz_ttf_subset := make_ttf_seeds
SEEDS_fuzz_collection := make_spool_seeds
SEEDS_fuzz_pipe_client := make_pipe_client_seeds
SEEDS_fuzz_job_capture := make_job_capture_seeds
SEEDS_fuzz_reader_library := make_spool_seeds

fuzz: deps
	@cmake -S . -B build-fuzz $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DVQX_FUZZ=ON -DVQX_TESTS=OFF -DVQX_BENCH=OFF -DVQX_DEMO=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target $(FUZZERS) $(sort $(foreach f,$(FUZZERS),$(SEEDS_$(f))))
	@$(MAKE) --no-print-directory -j $(JOBS) $(addprefix run-,$(FUZZERS))

# Runs one fuzz target and tells how many inputs it tried.
run-fuzz_%:
	@rm -rf build-fuzz/corpus/fuzz_$* && mkdir -p build-fuzz/corpus/fuzz_$* build-fuzz/artifacts
	@for maker in $(SEEDS_fuzz_$*); do build-fuzz/bin/$$maker build-fuzz/corpus/fuzz_$*; done
	@build-fuzz/bin/fuzz_$* -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -rss_limit_mb=2048 \
	  -artifact_prefix=build-fuzz/artifacts/fuzz_$*- -print_final_stats=1 build-fuzz/corpus/fuzz_$* \
	  >build-fuzz/fuzz_$*.log 2>&1 || { tail -n 60 build-fuzz/fuzz_$*.log; exit 1; }
	@echo "fuzz_$*: $$(grep -m1 'stat::number_of_executed_units' build-fuzz/fuzz_$*.log | awk '{print $$2}') inputs in $(FUZZ_SECONDS) s, no failure"

# Fails listing the sources that .clang-format would change.
check-format: deps
	@scripts/check-format

# Fails listing the includes that cross folders against the table of
# allowed edges in scripts/check-layers.
check-layers:
	@scripts/check-layers

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz build-bench
