# The everyday commands. Each first installs the packages that it lacks.

JOBS ?= $(shell nproc)
SECONDS_EACH ?= 60
SOURCES = $(shell find $(wildcard src tests bench examples) -name '*.h' -o -name '*.cpp')

build = cmake --preset $(1) --log-level=WARNING && cmake --build build/$(1) -j $(JOBS) --target $(2)
run_tests = ctest --test-dir build/$(1) -j $(JOBS) --output-on-failure --no-tests=error $(if $(A),-L '^$(A)$$')
test_programs = $(if $(A),$(A)_tests,all)

.PHONY: demo test sanitize bench fuzz check clang-check format packages clean

demo: packages  ## DATA=file.geojson to load a feature collection of your own
	@scripts/install_packages.sh demo
	$(call build,dev,$(if $(DATA),load_geojson,park_trees))
	@scripts/run_demo.sh build/demo $(if $(DATA),build/dev/bin/load_geojson "$$(realpath -m -- "$(DATA)")",build/dev/bin/park_trees)

test: packages  ## A=area for one area
	$(call build,dev,$(test_programs))
	$(call run_tests,dev)

sanitize: packages
	$(call build,sanitize,$(test_programs))
	$(call run_tests,sanitize)

bench: packages  ## B=name for one benchmark
	$(call build,release,benchmarks)
	@echo "name ours yardstick ratio"
	@scripts/run_benchmarks.sh $(B)

fuzz:  ## F=name for one target
	@scripts/install_packages.sh fuzz
	$(call build,fuzz,$(if $(F),$(F)_fuzz,fuzzers))
	@JOBS=$(JOBS) scripts/run_fuzzers.sh $(SECONDS_EACH) $(F)

check:  ## layout, declarations, and that every header compiles alone
	@scripts/install_packages.sh format
	@echo $(SOURCES) | xargs -n 50 -P $(JOBS) clang-format --dry-run --Werror
	@for script in scripts/check_*.py; do python3 $$script || exit; done
	$(call build,dev,header_check)

clang-check:  ## the tests and fuzz targets read by clang, as the fuzz build compiles them
	@scripts/install_packages.sh fuzz
	cmake --preset dev --log-level=WARNING
	@scripts/clang_syntax.py build/dev $(JOBS)

format:
	@scripts/install_packages.sh format
	@echo $(SOURCES) | xargs -n 50 -P $(JOBS) clang-format -i

packages:
	@scripts/install_packages.sh

clean:
	rm -rf build
