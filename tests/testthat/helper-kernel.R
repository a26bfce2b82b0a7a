# The symmetric sum's kernel linked alone (bench/select_sum_kernel.cpp
# --compare-only) is built and run while the rest of the suite runs, from
# the first file's helpers on, and test-sum-kernel.R waits for its verdict.
# It needs the package's sources and a compiler, so it runs from a checkout
# (make test, the flavours) and is skipped in an installed copy's tests. A
# pass is remembered under the hash of the sources and the compiler's command,
# in build/kernel-check, so that the suite run again over the same sources
# does not build it again.

# The kernel's sources, as the Makefile lists them (KERNEL_SOURCES), and the
# check's own.
kernel_check_sources <- function(root) {
  makefile <- file.path(root, "Makefile")
  if (!file.exists(makefile)) return(character())
  text <- paste(readLines(makefile, warn = FALSE), collapse = "\n")
  text <- gsub("\\\\\n", " ", text)
  line <- grep("^KERNEL_SOURCES :=", strsplit(text, "\n")[[1]], value = TRUE)
  inside <- sub(".*addprefix src/sum/,([^)]*)\\).*", "\\1", line)
  files <- strsplit(trimws(inside), "[[:space:]]+")[[1]]
  c(file.path(root, "bench", "select_sum_kernel.cpp"), file.path(root, "src", "sum", files))
}

# A file name for a key: its MD5, by way of a temporary file.
digest_of <- function(key) {
  file <- tempfile()
  on.exit(unlink(file))
  writeLines(key, file)
  unname(tools::md5sum(file))
}

# Why the check cannot run here, or NULL; otherwise starts it (unless the
# same sources passed before) and says where its verdict will be.
start_kernel_check <- function() {
  if (!identical(Sys.getenv("NOT_CRAN"), "true")) return(list(skip = "on CRAN"))
  # under emulation the build alone takes minutes: the emulated platforms run
  # a shorter check over portable vectors after the suite (inside.sh), and
  # the whole R suite, whose sums take the paths of their own processors
  if (identical(Sys.getenv("CALVORN_EMULATED"), "1")) return(list(skip = "emulated platform"))
  root <- normalizePath(file.path(testthat::test_path(), "..", ".."))
  sources <- kernel_check_sources(root)
  if (length(sources) < 2 || !all(file.exists(sources))) return(list(skip = "the package's sources are not at hand"))
  r <- file.path(R.home("bin"), "R")
  config <- function(what) system2(r, c("CMD", "config", what), stdout = TRUE)
  cxx <- config("CXX")
  if (!nzchar(Sys.which(strsplit(cxx, " ")[[1]][[1]]))) return(list(skip = "no C++ compiler"))
  flags <- config("CXXFLAGS")
  headers <- list.files(file.path(root, c("src", "src/sum", "src/sum/bands", "bench")), pattern = "\\.h$",
                        full.names = TRUE)
  key <- paste(c(cxx, flags, unname(tools::md5sum(c(sources, sort(headers))))), collapse = " ")
  cache <- file.path(root, "build", "kernel-check")
  passed <- file.path(cache, paste0(digest_of(key), ".passed"))
  if (file.exists(passed)) return(list(passed = passed))
  dir.create(cache, recursive = TRUE, showWarnings = FALSE)
  work <- tempfile("kernel-check-")
  dir.create(work)
  # As R builds the library, with the portable quads and octets too, so that
  # their logic is compared on every processor.
  binary <- file.path(work, "check")
  report <- file.path(work, "report")
  status <- file.path(work, "status")
  script <- paste(
    cxx, flags, "-DCALVORN_PORTABLE_LANES -Wno-psabi", "-I", shQuote(file.path(root, "src")),
    paste(shQuote(sources), collapse = " "), "-o", shQuote(binary), ">", shQuote(report),
    "2>&1", "&&", shQuote(binary), "--compare-only", ">>", shQuote(report), "2>&1;",
    "echo $? >", shQuote(paste0(status, ".tmp")), "&&",
    "mv", shQuote(paste0(status, ".tmp")), shQuote(status))
  system(paste("(", script, ") &"), wait = TRUE)
  list(work = work, passed = passed)
}

kernel_check <- start_kernel_check()
