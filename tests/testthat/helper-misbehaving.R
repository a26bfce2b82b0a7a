# The fixture package `misbehaving` (fixtures/misbehaving): ALTREP classes
# whose methods give fewer or more values than asked, raise errors, invoke
# restarts, ask for an interrupt, make a new string at every call or change
# their length. It is built once per run, from a copy, into a temporary
# library; where it cannot be built (no compiler) its tests are skipped.

misbehaving_lib <- local({
  built <- NULL
  function() {
    if (is.null(built)) built <<- build_misbehaving()
    built
  }
})

build_misbehaving <- function() {
  # a library that already holds it, as a mutation run's jobs keep one
  prebuilt <- Sys.getenv("CALVORN_MISBEHAVING_LIB")
  if (nzchar(prebuilt) && dir.exists(file.path(prebuilt, "misbehaving"))) return(prebuilt)
  dir <- tempfile("misbehaving-")
  dir.create(file.path(dir, "lib"), recursive = TRUE)
  file.copy(test_path("fixtures", "misbehaving"), dir, recursive = TRUE)
  log <- file.path(dir, "install.log")
  status <- suppressWarnings(system2(
    file.path(R.home("bin"), "R"),
    c("CMD", "INSTALL", "--preclean", "--no-test-load", "-l", shQuote(file.path(dir, "lib")),
      shQuote(file.path(dir, "misbehaving"))),
    stdout = log, stderr = log, env = "R_TESTS="))
  if (!identical(status, 0L)) {
    return(structure(NA_character_, log = readLines(log, warn = FALSE)))
  }
  file.path(dir, "lib")
}

# Loads the fixture, or skips the test with what went wrong.
use_misbehaving <- function() {
  lib <- misbehaving_lib()
  if (is.na(lib)) {
    testthat::skip(paste("the fixture package did not build (is there a C compiler?):",
                         paste(utils::tail(attr(lib, "log"), 2), collapse = " ")))
  }
  # By a name held in a variable: the fixture is no dependency of calvorn's
  # for R CMD check to look up in repositories.
  fixture <- "misbehaving"
  tryCatch(loadNamespace(fixture, lib.loc = lib), error = function(e) {
    testthat::skip(paste("the fixture package does not load:", conditionMessage(e)))
  })
}
