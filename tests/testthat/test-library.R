# The shared library's boundary: what it exports, and that loading it runs
# none of its code.

library_path <- function() getLoadedDLLs()[["calvorn"]][["path"]]

# Names of the symbols nm lists, of the kinds given (nm's letters).
nm_symbols <- function(..., kinds = "[A-Za-z]") {
  skip_if(Sys.which("nm") == "", "nm is not available")
  out <- system2("nm", c(..., shQuote(library_path())), stdout = TRUE)
  fields <- strsplit(trimws(out), " +")
  kind <- vapply(fields, function(f) f[[length(f) - 1L]], "")
  name <- vapply(fields, function(f) f[[length(f)]], "")
  name[grepl(paste0("^", kinds, "$"), kind)]
}

test_that("the dynamic symbol table defines exactly the four routines", {
  skip_on_os("windows")
  # Strong functions only: sanitizer builds add type-info objects, and
  # unoptimised builds (as pkgload makes) emit weak copies of std:: inline
  # templates; none of those is the library's own.
  defined <- nm_symbols("-D", "--defined-only", kinds = "[Ti]")
  expect_setequal(
    defined,
    c("Rf_mumul", "Rf_select", "Rf_scanVarname", "_Z12inner_selectiiP7SEXPREC")
  )
  weak <- nm_symbols("-D", "--defined-only", kinds = "W")
  expect_false(any(grepl("calvorn|select|scan|mumul", weak)), label = paste(weak, collapse = " "))
})

test_that("the library has no load or unload hook and no static initialiser", {
  skip_on_os("windows")
  all_symbols <- nm_symbols()
  expect_false(any(grepl("^R_(init|unload)_calvorn$", all_symbols)))
  expect_false(any(grepl("^_GLOBAL__sub_I", all_symbols)))
  # nor a resolver that picks code for the CPU at load time (an ifunc, as
  # target_clones would make): the choice is made in each call
  expect_length(nm_symbols(kinds = "i"), 0)
})

test_that("R sees no registered routines and resolves the entry points by name", {
  routines <- getDLLRegisteredRoutines("calvorn")
  expect_equal(sum(lengths(routines)), 0)
  for (entry in c("Rf_mumul", "Rf_select", "Rf_scanVarname")) {
    expect_true(is.loaded(entry, PACKAGE = "calvorn"), label = entry)
  }
})

test_that("the library unloads and loads again, in a fresh R", {
  # In this session the package's bound symbols would dangle after an unload,
  # so the cycle runs in a child R that loads the library by hand.
  script <- sprintf('
    path <- %s
    for (round in 1:2) {
      dll <- dyn.load(path)
      v <- .Call("Rf_mumul", c(2, 3, 4), PACKAGE = "calvorn")
      if (!identical(v, 24)) stop("wrong product after load ", round)
      dyn.unload(path)
      if (is.loaded("Rf_mumul", PACKAGE = "calvorn")) stop("still loaded")
    }
    cat("cycled\\n")', deparse(library_path()))
  out <- system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", "-e", shQuote(script)),
                 stdout = TRUE, stderr = TRUE)
  # Only our own answer counts: R may add startup warnings of its environment.
  expect_true("cycled" %in% out, label = paste(out, collapse = "\n"))
  expect_false(any(grepl("^Error", out)), label = paste(out, collapse = "\n"))
})

test_that("equal arguments give equal results, call after call", {
  set.seed(3)
  x <- rnorm(40)
  calls <- list(
    list("Rf_mumul", x),
    list("Rf_select", 7L, 40L, x),
    list("Rf_scanVarname", paste0("b", 1:40))
  )
  for (call in calls) {
    first <- do.call(native, call)
    expect_bits(do.call(native, call), first, label = call[[1]])
  }
})

test_that("the installed package has its vignette and cites its authors and year", {
  # every install from the sources too (inst/doc holds the built vignette)
  vignettes <- utils::vignette(package = "calvorn")$results
  expect_true("calvorn" %in% vignettes[, "Item"])
  expect_true(file.exists(system.file("doc", "calvorn.html", package = "calvorn")))
  cite <- format(utils::citation("calvorn"), style = "text")
  year <- substr(utils::packageDescription("calvorn")$Date, 1, 4)
  expect_match(cite, paste0("^The calvorn developers \\(", year, "\\)"))
})

test_that("inner_select, the entry point for other packages' C code, has Rf_select's answers", {
  skip_on_os("windows")  # looked up by its C++ symbol as the Itanium ABI spells it
  fixture <- use_misbehaving()
  inner <- get("inner_select", fixture)
  set.seed(41)
  x <- rnorm(300)
  cases <- list(
    # k, n, x, what it gives
    list(2L, 3L, c(2, 3, 5), 31, "a small sum"),
    list(0L, 3L, c(2, 3, 5), 1, "order 0"),
    list(4L, 3L, c(2, 3, 5), 0, "an order above n"),
    list(1L, -1L, c(2, 3, 5), 0, "a negative n holds no element"),
    list(0L, -1L, c(2, 3, 5), 1, "nor does order 0 over it"),
    list(-1L, 3L, c(2, 3, 5), NA_real_, "a negative order"),
    list(1L, 4L, c(2, 3, 5), NA_real_, "n past the vector"),
    list(1L, 1L, "2", NA_real_, "a character vector"),
    list(2L, 3L, c(2L, NA, 5L), NA_real_, "an integer NA, read as NA_real_"),
    list(2L, 10L, 1:10, select_sum(1:10, 2), "a compact sequence"),
    list(150L, 300L, x, select_sum(x, 150), "a wide row"),
    list(7L, 200L, x, select_sum(x, 7, n = 200), "a narrow row over part of x")
  )
  for (case in cases) {
    expect_bits(inner(case[[1]], case[[2]], case[[3]]), case[[4]], label = case[[5]])
  }
})
