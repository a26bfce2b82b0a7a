# The symmetric sum's kernel linked alone (bench/select_sum_kernel.cpp
# --compare-only): every path the plan can take on any processor, pairs,
# quads and octets alike where this one has them, in place and fed through a
# reader polled at odd steps, compared bit for bit with a plain table, at
# every (k, n) where the plan changes. The R-level tests reach only the paths
# this processor's plan takes for R's own vectors; this reaches the rest.
#
# It needs the package's sources and a compiler, so it runs from a checkout
# (make test, the flavours) and is skipped in an installed copy's tests. A
# pass is remembered under the hash of the sources and the compiler's
# command, in build/kernel-check, so the flavours that run the suite again
# over the same sources do not build it again.

kernel_check_sources <- function(root) {
  c(file.path(root, "bench", "select_sum_kernel.cpp"),
    file.path(root, "src", "sum", c("symmetric_sum_kernel.cpp", "band_sweep.cpp",
                                    "band_pairs.cpp", "band_quads.cpp", "band_octets.cpp",
                                    "row_update.cpp", "cpu_features.cpp")))
}

# A file name for a key: its MD5, by way of a temporary file.
digest_of <- function(key) {
  file <- tempfile()
  on.exit(unlink(file))
  writeLines(key, file)
  unname(tools::md5sum(file))
}

test_that("every path of the kernel gives the bits of the plain table", {
  skip_on_cran()
  # under emulation the build alone takes minutes; the emulated platforms run
  # the whole R suite, whose sums take the paths of their own processors
  skip_if(identical(Sys.getenv("CALVORN_EMULATED"), "1"), "emulated platform")
  root <- normalizePath(test_path("..", ".."))
  sources <- kernel_check_sources(root)
  skip_if_not(all(file.exists(sources)), "the package's sources are not at hand")
  r <- file.path(R.home("bin"), "R")
  config <- function(what) system2(r, c("CMD", "config", what), stdout = TRUE)
  cxx <- config("CXX")
  skip_if(!nzchar(Sys.which(strsplit(cxx, " ")[[1]][[1]])), "no C++ compiler")
  flags <- config("CXXFLAGS")
  headers <- list.files(file.path(root, c("src", "src/sum", "bench")), pattern = "\\.h$",
                        full.names = TRUE)
  key <- paste(c(cxx, flags, unname(tools::md5sum(c(sources, sort(headers))))), collapse = " ")
  cache <- file.path(root, "build", "kernel-check")
  passed <- file.path(cache, paste0(digest_of(key), ".passed"))
  if (file.exists(passed)) {
    succeed("the same sources passed before")
    return(invisible())
  }
  dir.create(cache, recursive = TRUE, showWarnings = FALSE)
  binary <- tempfile("kernel-check-")
  on.exit(unlink(binary), add = TRUE)
  built <- system(paste(cxx, flags, "-I", shQuote(file.path(root, "src")),
                        paste(shQuote(sources), collapse = " "), "-o", shQuote(binary), "2>&1"),
                  intern = TRUE)
  expect(is.null(attr(built, "status")), paste(c("the kernel check did not build:", built),
                                                collapse = "\n"))
  if (!is.null(attr(built, "status"))) return(invisible())
  report <- suppressWarnings(system2(binary, "--compare-only", stdout = TRUE, stderr = TRUE))
  status <- attr(report, "status")
  expect(is.null(status), paste(c("the kernel check found sums that differ:", report),
                                collapse = "\n"))
  if (is.null(status)) writeLines(report, passed)
})
