# Everyday commands for calvorn. Each target installs what it needs first
# (Debian's packages through tools/install-deps.sh), so on a fresh machine
# `make demo` and `make test` are the whole set-up.

R ?= R
RSCRIPT ?= Rscript
LIB := .lib
# Optional: a file to which test runs append "passed failed" (used by CI).
COUNTS ?=
FUZZ_SECONDS ?= 60

PACKAGE_SOURCES := DESCRIPTION NAMESPACE $(wildcard R/*.R src/Makevars* src/*.cpp src/*.h src/*/*.cpp src/*/*.h src/*/*/*.cpp src/*/*/*.h man/*.Rd demo/* inst/doc/* build/vignette.rds)
INSTALLED := $(LIB)/calvorn/libs/calvorn.so
VERSION = $(shell sed -n 's/^Version: *//p' DESCRIPTION)

DEPS_R := r-base-dev=cmd:Rscript r-cran-testthat=R:testthat
# the live check of the logarithms against the recursion in MPFR
DEPS_TEST := r-cran-rmpfr=R:Rmpfr
DEPS_BENCH := r-cran-bench=R:bench r-cran-psychotools=R:psychotools r-cran-stringi=R:stringi
DEPS_CHECK := pandoc=cmd:pandoc qpdf=cmd:qpdf tidy=cmd:tidy texlive-latex-base=cmd:pdflatex \
	texlive-latex-recommended texlive-fonts-recommended \
	r-cran-knitr=R:knitr r-cran-rmarkdown=R:rmarkdown r-cran-psychotools=R:psychotools \
	r-cran-rmpfr=R:Rmpfr
DEPS_CLANG := clang=cmd:clang++ libclang-rt-14-dev
DEPS_VALGRIND := valgrind=cmd:valgrind
ASAN_RUNTIME = $(shell clang++ -print-file-name=libclang_rt.asan-x86_64.so)

.PHONY: all demo test mutants mutants-listed thresholds vignette install-route site site-check bench bench-against bench-kernel bench-kernel-ab bench-plot kernel-check check sanitize valgrind gctorture fma fuzz flavours \
	platforms platform-arm64 platform-ppc64el platform-s390x platform-windows \
	check-current install deps clean

all: test

deps:
	@tools/install-deps.sh $(DEPS_R)

# The build says which source it compiles as it goes (about half a minute in
# all) and keeps R's full output in the log, shown whole if the build fails.
$(INSTALLED): $(PACKAGE_SOURCES) | deps
	@mkdir -p $(LIB)
	@echo "Installing calvorn into $(LIB): compiling its native library, about half a minute"
	@{ $(R) CMD INSTALL --preclean --clean --no-multiarch -l $(LIB) . 2>&1; echo $$? >$(LIB)/install.status; } \
		| tee $(LIB)/install.log | sed -n 's/.* -c \([^ ]*\.cpp\) .*/  compiling \1/p'
	@[ "$$(cat $(LIB)/install.status)" = 0 ] || { cat $(LIB)/install.log; exit 1; }

install: $(INSTALLED)

# The main job: a short tour of the three routines.
demo: deps $(INSTALLED)
	@$(RSCRIPT) -e '.libPaths(c("$(LIB)", .libPaths())); demo("calvorn", package = "calvorn", ask = FALSE)'

# The whole test suite against the installed package.
test: deps $(INSTALLED)
	@tools/install-deps.sh $(DEPS_TEST)
	@$(RSCRIPT) tools/run-tests.R $(LIB) $(COUNTS)

# Speed and memory against the peers named in bench/, printed as ratios.
bench: deps $(INSTALLED) bench-kernel
	@tools/install-deps.sh $(DEPS_BENCH)
	@for script in bench/mumul.R bench/select_sum.R bench/every_order.R bench/log_sums.R bench/rasch_peers.R bench/scan_varname.R bench/real_inputs.R; do \
		$(RSCRIPT) "$$script" $(LIB) || exit 1; done
	@tools/install-flavour.sh no-polls tools/makevars/no-polls.mk >/dev/null
	@$(RSCRIPT) bench/interrupts.R $(LIB) build/no-polls/lib

# The symmetric-sum kernel in C++ alone, beside a store-only sweep of the same
# rows, after comparing every path with a plain table to the bit.
# The kernel's sources; built with CALVORN_PORTABLE_LANES, the portable quads
# and octets too, which only the kernel check takes.
KERNEL_SOURCES := $(addprefix src/sum/,symmetric_sum_kernel.cpp row_update.cpp cpu_features.cpp \
	bands/band_pairs.cpp bands/band_quads.cpp bands/band_octets.cpp \
	bands/band_portable_quads.cpp bands/band_portable_octets.cpp)
# Built with R's own compiler and flags (R CMD config), as R builds the package.
bench-kernel: | deps
	@mkdir -p build/bench
	@$$($(R) CMD config CXX) $$($(R) CMD config CXXFLAGS) -Wall -Isrc \
		bench/select_sum_kernel.cpp $(KERNEL_SOURCES) -o build/bench/select_sum_kernel
	@build/bench/select_sum_kernel

# The loop's calls of select_sum() with the working tree's package against
# BASE's (a commit), each built and timed in processes that take turns
# (bench/against_commit.R): what a change costs the calls a loop makes.
bench-against: deps $(INSTALLED)
	@tools/install-deps.sh $(DEPS_BENCH)
	@rm -rf build/against && mkdir -p build/against/source build/against/lib
	@git archive $(BASE) | tar -x -C build/against/source
	@$(R) CMD INSTALL --no-test-load --library=build/against/lib build/against/source \
		>build/against/install.log 2>&1 || { cat build/against/install.log; exit 1; }
	@$(RSCRIPT) bench/against_commit.R $(LIB) build/against/lib

# The working tree's kernel against BASE's (a commit, HEAD by default), both
# built with R's compiler and flags and timed in one process, turn about,
# at n = 4000 or KERNEL_AB_N, for the rows of bench-kernel or the k in ROWS,
# each the least of KERNEL_AB_ROUNDS rounds (30).
BASE ?= HEAD
ROWS ?=
bench-kernel-ab: | deps
	@rm -rf build/ab && mkdir -p build/ab/base build/ab/objects
	@git archive $(BASE) src | tar -x -C build/ab/base
	@cxx=$$($(R) CMD config CXX); flags=$$($(R) CMD config CXXFLAGS); \
	git show $(BASE):Makefile >build/ab/base/Makefile; \
	base_sources=$$(printf 'print:\n\t@echo $$(KERNEL_SOURCES)\n' | \
		$(MAKE) -s --no-print-directory -f build/ab/base/Makefile -f - print); \
	for source in $$base_sources; do \
		$$cxx $$flags -Dcalvorn=calvorn_base -Ibuild/ab/base/src -c build/ab/base/$$source \
			-o build/ab/objects/base_$$(basename $$source .cpp).o || exit 1; \
	done; \
	for source in $(KERNEL_SOURCES); do \
		$$cxx $$flags -Dcalvorn=calvorn_work -Isrc -c $$source \
			-o build/ab/objects/work_$$(basename $$source .cpp).o || exit 1; \
	done; \
	base_enum=$$(grep -q "enum class RowVectors" build/ab/base/src/sum/symmetric_sum_kernel.h && \
		echo -DCALVORN_AB_BASE_ROW_VECTORS); \
	$$cxx $$flags $$base_enum -Wall -Isrc bench/kernel_ab.cpp build/ab/objects/*.o -o build/ab/kernel_ab
	@build/ab/kernel_ab $(ROWS)

# The same comparison alone, as CI runs it: the kernel built as R builds it
# and told to fuse multiply-add, by g++ and by clang++.
kernel-check:
	@tools/install-deps.sh $(DEPS_CLANG)
	@mkdir -p build/bench
	@for cxx in g++ clang++; do for flags in "-O2" "-O2 -ffp-contract=fast -mfma"; do \
		echo "$$cxx $$flags:"; \
		$$cxx -std=gnu++14 $$flags -DCALVORN_PORTABLE_LANES -Wno-psabi -Wall -Isrc \
			bench/select_sum_kernel.cpp $(KERNEL_SOURCES) -o build/bench/kernel-check || exit 1; \
		build/bench/kernel-check --compare-only || exit 1; done; done

# A mutation run: COUNT mutants (0: every one) drawn with SEED from src/ and
# R/, each built and put to the suite, JOBS at once (tools/mutants/run.R).
SEED ?= 1
COUNT ?= 400
JOBS ?= $(shell nproc)
mutants: deps $(INSTALLED)
	@tools/install-deps.sh $(DEPS_TEST)
	@$(RSCRIPT) tools/mutants/run.R $(SEED) $(COUNT) $(JOBS)

# LISTED entries of tools/mutants/equivalent.dcf drawn with SEED, each
# entry's mutants run as a mutation run runs them (tools/mutants/try-listed.R).
LISTED ?= 50
mutants-listed: deps $(INSTALLED)
	@tools/install-deps.sh $(DEPS_TEST)
	@$(RSCRIPT) tools/mutants/try-listed.R $(SEED) $(LISTED) $(JOBS)

# Every threshold of the sum's plan moved to each neighbouring value: the
# kernel check must find no sum changed, or a static assertion refuse the build.
thresholds:
	@tools/check-thresholds.sh

# man/figures/select_sum.png: time against n for select_sum, psychotools and the
# literal recursion.
bench-plot: deps $(INSTALLED)
	@tools/install-deps.sh $(DEPS_BENCH)
	@$(RSCRIPT) bench/plot_select_sum.R $(LIB)

# The package's site in build/site, from the README, the help pages, the
# vignette and NEWS, built offline against the installed package. The scripts
# and styles pkgdown would take from CDNs are served from the site itself
# (pkgdown/templates/head.html): npm's pinned copies (tools/site, checked
# against their lockfile's hashes), Debian's MathJax and Font Awesome.
DEPS_SITE := r-cran-knitr=R:knitr r-cran-rmarkdown=R:rmarkdown r-cran-pkgdown=R:pkgdown \
	r-cran-psychotools=R:psychotools libjs-mathjax=file:/usr/share/javascript/mathjax/MathJax.js \
	fonts-font-awesome=file:/usr/share/javascript/font-awesome/css/font-awesome.min.css \
	nodejs=cmd:node npm=cmd:npm
SITE_JS := tools/site/node_modules
VENDOR := build/site/vendor
site: deps $(INSTALLED)
	@tools/install-deps.sh $(DEPS_SITE)
	@cd tools/site && npm ci --no-audit --no-fund --silent
	@rm -rf build/site && mkdir -p build
	@$(RSCRIPT) tools/site/build-site.R $(LIB) >build/site.log 2>&1 || { cat build/site.log; exit 1; }
	@if grep -n "Warning\|Missing" build/site.log; then exit 1; fi
	@mkdir -p $(VENDOR)/mathjax
	@cp $(SITE_JS)/headroom.js/dist/headroom.min.js $(SITE_JS)/headroom.js/dist/jQuery.headroom.min.js \
		$(SITE_JS)/clipboard/dist/clipboard.min.js $(SITE_JS)/fuse.js/dist/fuse.js \
		$(SITE_JS)/autocomplete.js/dist/autocomplete.jquery.min.js $(SITE_JS)/mark.js/dist/mark.min.js \
		$(VENDOR)/
	@cp -rL /usr/share/javascript/font-awesome $(VENDOR)/
	@cd /usr/share/javascript/mathjax && cp -rL MathJax.js config extensions fonts jax localization \
		$(CURDIR)/$(VENDOR)/mathjax/
	@echo "site written to build/site"

# Every page of the site opened in headless Chromium (tools/site/check-site.js),
# with screenshots of three of them in build/site-shots.
site-check: site
	@tools/install-deps.sh chromium=cmd:chromium
	@mkdir -p build/site-shots
	@node tools/site/check-site.js build/site build/site-shots $(COUNTS)

# The vignette as R CMD build makes it, kept in inst/doc, so that every install
# from the sources (make demo, the README's R CMD INSTALL) has
# vignette("calvorn"): after a change to vignettes/, run this and commit
# inst/doc. make check fails while inst/doc is older than the vignette's source.
vignette: deps
	@tools/install-deps.sh $(DEPS_CHECK)
	@rm -rf build/vignette && mkdir -p build/vignette
	@cd build/vignette && $(R) CMD build --no-manual ../.. >build.log 2>&1 || { cat build.log; exit 1; }
	@tar -x -z -C build/vignette -f build/vignette/calvorn_$(VERSION).tar.gz calvorn/inst/doc \
		calvorn/build/vignette.rds
	@mkdir -p inst/doc && cp build/vignette/calvorn/inst/doc/* inst/doc/
	@cp build/vignette/calvorn/build/vignette.rds build/vignette.rds
	@echo "inst/doc and build/vignette.rds made anew from vignettes/: commit them"

# The README's R route followed as written, in a fresh home: it installs, loads
# and finds the vignette.
install-route: deps
	@tools/check-install-route.sh

# What CRAN runs: build the tarball, then R CMD check --as-cran without network.
# R_RD4PDF drops the inconsolata font from the PDF manual: it comes only with
# texlive-fonts-extra, a 1.4 GB package, and changes nothing that is checked.
check: deps
	@tools/install-deps.sh $(DEPS_CHECK)
	@rm -rf build/check && mkdir -p build/check
	@cd build/check && $(R) CMD build ../.. >build.log 2>&1 || { cat build.log; exit 1; }
	@tar -x -z -C build/check -f build/check/calvorn_$(VERSION).tar.gz calvorn/inst/doc \
		calvorn/build/vignette.rds
	@for f in calvorn.Rmd calvorn.R; do cmp -s build/check/calvorn/inst/doc/$$f inst/doc/$$f || \
		{ echo "inst/doc/$$f is not what the vignette makes now: run make vignette and commit it"; exit 1; }; done
	@$(RSCRIPT) -e 'if (!identical(readRDS("build/check/calvorn/build/vignette.rds"), readRDS("build/vignette.rds"))) { message("build/vignette.rds is not the index the vignette makes now: run make vignette and commit it"); quit(status = 1) }'

	@cd build/check && _R_CHECK_CRAN_INCOMING_REMOTE_=false _R_CHECK_SYSTEM_CLOCK_=false \
		R_RD4PDF=times,hyper \
		$(R) CMD check --as-cran calvorn_$(VERSION).tar.gz
	@tools/check-status.sh build/check/calvorn.Rcheck/00check.log

# The suite against a clang build with AddressSanitizer and UBSan.
sanitize: deps
	@tools/install-deps.sh $(DEPS_CLANG)
	@tools/install-flavour.sh sanitize tools/makevars/sanitize.mk
	@LD_PRELOAD=$(ASAN_RUNTIME) ASAN_OPTIONS=detect_leaks=0 \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		$(RSCRIPT) tools/run-tests.R build/sanitize/lib $(COUNTS)

# The suite with R under valgrind's memcheck; the interrupt tests' child R
# runs under it too (CALVORN_VALGRIND).
valgrind: deps $(INSTALLED)
	@tools/install-deps.sh $(DEPS_VALGRIND)
	@CALVORN_VALGRIND=1 $(R) --vanilla --slave -d "valgrind --quiet --error-exitcode=1 --leak-check=full \
		--errors-for-leak-kinds=definite --show-leak-kinds=definite \
		--suppressions=tools/valgrind.supp" \
		-f tools/run-tests.R --args $(LIB) $(COUNTS)

# The suite with every native call made under gctorture(TRUE).
gctorture: deps $(INSTALLED)
	@CALVORN_GCTORTURE=1 $(RSCRIPT) tools/run-tests.R $(LIB) $(COUNTS)

# The suite against builds told to fuse multiply-add, with g++ and clang++, each
# library first disassembled: it must hold no fused multiply-add.
fma: deps
	@tools/install-deps.sh $(DEPS_CLANG)
	@for compiler in gcc clang; do \
		cxx=$$( [ $$compiler = gcc ] && echo g++ || echo clang++ ); \
		tools/fma-probe.sh $$cxx || exit 1; \
		tools/install-flavour.sh fma-$$compiler tools/makevars/fma-$$compiler.mk || exit 1; \
		fused=$$(objdump -d build/fma-$$compiler/lib/calvorn/libs/calvorn.so | \
			grep -c -E 'vf(n?)m(add|sub)[0-9]' || true); \
		echo "$$compiler, told to fuse: $$fused fused multiply-adds in calvorn.so (octets and quads included)"; \
		[ "$$fused" = 0 ] || exit 1; \
		$(RSCRIPT) tools/run-tests.R build/fma-$$compiler/lib $(COUNTS) || exit 1; \
	done

# libFuzzer over the per-name scan, against a model of the rules.
fuzz:
	@tools/install-deps.sh $(DEPS_CLANG)
	@rm -rf build/fuzz && mkdir -p build/fuzz/corpus
	@clang++ -std=c++14 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
		-Isrc fuzz/scan_name_fuzz.cpp src/scan/varname_scan.cpp src/scan/decimal_reading.cpp -o build/fuzz/scan_name_fuzz
	@build/fuzz/scan_name_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=2048 -print_final_stats=1 \
		-artifact_prefix=build/fuzz/ \
		build/fuzz/corpus fuzz/corpus 2>build/fuzz/fuzz.log \
		|| { tail -50 build/fuzz/fuzz.log; exit 1; }
	@grep -E '^(Done|stat::number_of_executed_units)' build/fuzz/fuzz.log

# The suite on the platforms whose compilers fuse multiply-add by default,
# under qemu's user-mode emulation, and the Windows compile. Needs root. The
# three root file systems are made (or found in the cache) in parallel first.
EMULATED := arm64 ppc64el s390x
platforms:
	@for arch in $(EMULATED); do tools/platform/run.sh --rootfs-only $$arch & done; wait
	@status=0; for arch in $(EMULATED); do \
		tools/platform/run.sh $$arch $(COUNTS) || status=1; done; \
	tools/platform/windows.sh $(COUNTS) || status=1; exit $$status

# COMPILER=gcc or clang: that build alone (arm64 has both).
COMPILER ?=
$(addprefix platform-,$(EMULATED)): platform-%:
	@tools/platform/run.sh $(if $(COMPILER),--compiler $(COMPILER)) $* $(COUNTS)

# mingw-w64 gcc with Rtools' flags, compile only: fails on any warning.
platform-windows:
	@tools/platform/windows.sh $(COUNTS)

# R CMD check --as-cran and the suite with today's R and compilers (Debian
# trixie: R 4.5, gcc 14, clang 19). Needs root.
check-current:
	@tools/platform/current.sh $(COUNTS)

# Every flavour in turn, as CI runs them.
flavours: site-check check sanitize valgrind gctorture fma fuzz kernel-check check-current platforms

clean:
	rm -rf $(LIB) src/*.o src/*/*.o src/*/*/*.o src/*.so
	find build -mindepth 1 -maxdepth 1 ! -name vignette.rds -exec rm -rf {} +
