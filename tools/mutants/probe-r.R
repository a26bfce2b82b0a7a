# A mutant of the package's R code told apart by its answers alone: the
# exported functions called over a grid of inputs (ordinary, edge and bad
# ones), each call's value (to the bit), warnings and error (class and
# message) compared with the pristine package's. This is no test: a mutant
# that differs here and passes the suite is a survivor; one that passes both
# may be listed as equivalent, shown by the suite and these probes.
#
# Usage: Rscript tools/mutants/probe-r.R LIB MUTANTS OUT
#   LIB      the library holding the pristine package
#   MUTANTS  tab-separated: file, line (number), line as it reads, line as mutated
#   OUT      written: each mutant's line with "same" or the first call that differs
args <- commandArgs(trailingOnly = TRUE)
lib <- normalizePath(args[[1]])
mutants <- read.delim(args[[2]], header = FALSE, quote = "", stringsAsFactors = FALSE,
                      col.names = c("file", "line", "original", "mutated"))
out <- args[[3]]

probes <- function() {
  set.seed(49)
  xs <- list(c(1.5, 2, 3), runif(10), 1:100, c(-1, 2, -3, 4), c(0, 0, 1), c(NA, 1, 2),
             c(NaN, 1, 2), c(Inf, 1, 2), c(-Inf, Inf, 1), 1e300 * (1:5), 1e-300 * (1:5),
             c(5e-324, 1, 2), rep(2, 70), runif(200), c(Inf, runif(34)), numeric(0),
             c(TRUE, FALSE, TRUE), c(1L, NA, 3L), -runif(80), 2^(1:64), c(0, -0, 3),
             exp(seq(-700, 700, length.out = 90)))
  ks <- list(0, 1, 2, 3, 5, 15, 24, 70, 200, -1, 1.5, NA, c(1, 2), c(0, 3), c(3, 1), 1:5,
             2147483648, "a", NULL, 1L, c(2L, NA))
  calls <- list()
  for (x in xs) for (k in ks) for (n in list(NULL, 2, 0, length(x) + 1, 1.5))
    for (log in c(FALSE, TRUE)) {
      a <- list(x = x, k = k, log = log)
      if (!is.null(n)) a$n <- n
      calls[[length(calls) + 1L]] <- list(f = "select_sum", a = a)
    }
  for (a in list(list(x = 1:3e9, k = c(1, 2)), list(x = 1:3e9, k = 1, n = 10),
                 list(x = seq_len(1e6), k = 2, n = 10), list(x = 1:10), list(k = 1),
                 list(x = 1:10, k = 1, log = NA), list(x = 1:10, k = 1, log = "yes"),
                 list(x = 1:10, k = 1, n = NA), list(x = 1:10, k = 1, n = -1),
                 list(x = "a", k = 1), list(x = list(1, 2), k = 1), list(x = factor(1:3), k = 1)))
    calls[[length(calls) + 1L]] <- list(f = "select_sum", a = a)
  for (x in list(NULL, 1:5, c(1.5, NA), "a", list(), TRUE, c(Inf, 0), numeric(0), -1, 1:1e6,
                 c(1e300, 1e300), c(-2, 0.5, NaN), factor(1:2), 2^(-1070)))
    calls[[length(calls) + 1L]] <- list(f = "mumul", a = list(x = x))
  names_in <- list(c("x1", "x2"), paste0("x", 1:5), paste0("x", 1:17), paste0("x", 1:20),
                   paste0("x", 1:40), c("a1", "b2"), character(0), NULL, NA_character_,
                   c("x1", NA), 1:3, factor(c("x1", "x2")), "x1.5e3", c("x001", "x2"),
                   list("x1"), c("x", "x"), c("x1", "x1.5", "x-2"), paste0("v", 1:30, ".5"),
                   c("x1e400", "x2"), paste0("beta", c(1:16, 1.5, 18:20)), "",
                   as.character(1:50), paste0("x", strrep("9", 30)))
  for (x in names_in) calls[[length(calls) + 1L]] <- list(f = "scan_varname", a = list(names = x))
  calls
}

answer <- function(call) {
  warnings <- character()
  result <- tryCatch(withCallingHandlers(
    list(value = do.call(getExportedValue("calvorn", call$f), call$a)),
    warning = function(w) {
      warnings <<- c(warnings, paste(class(w)[[1]], conditionMessage(w)))
      invokeRestart("muffleWarning")
    }), error = function(e) list(error = paste(class(e)[[1]], conditionMessage(e))))
  result$warnings <- warnings
  result
}

answers <- function() lapply(probes(), answer)

if (identical(Sys.getenv("CALVORN_PROBE_ONE"), "")) {
  # the driver: pristine answers once, then each mutant in a process of its own
  .libPaths(c(lib, .libPaths()))
  pristine <- file.path(tempdir(), "pristine.rds")
  saveRDS(answers(), pristine)
  verdicts <- character(nrow(mutants))
  for (i in seq_len(nrow(mutants))) {
    one <- tempfile(fileext = ".tsv")
    write.table(mutants[i, ], one, sep = "\t", quote = FALSE, row.names = FALSE, col.names = FALSE)
    said <- suppressWarnings(system2("timeout", c("-s", "KILL", "300",
                                                  file.path(R.home("bin"), "Rscript"),
                                                  "tools/mutants/probe-r.R", lib, one, pristine),
                                     stdout = TRUE, stderr = FALSE,
                                     env = "CALVORN_PROBE_ONE=1"))
    verdicts[[i]] <- if (length(said) == 0) "crashed or hung" else tail(said, 1)
    cat(sprintf("%s:%d %s\n", mutants$file[[i]], mutants$line[[i]], verdicts[[i]]))
  }
  write.table(cbind(mutants, verdict = verdicts), out, sep = "\t", quote = FALSE,
              row.names = FALSE, col.names = FALSE)
} else {
  # one mutant: its file's functions put into the pristine namespace
  .libPaths(c(lib, .libPaths()))
  ns <- asNamespace("calvorn")
  source_lines <- readLines(mutants$file[[1]], warn = FALSE)
  source_lines[[mutants$line[[1]]]] <- mutants$mutated[[1]]
  exprs <- parse(text = source_lines, keep.source = FALSE)
  for (e in exprs) {
    if (is.call(e) && (identical(e[[1]], as.name("<-")) || identical(e[[1]], as.name("="))) &&
        is.name(e[[2]])) {
      name <- as.character(e[[2]])
      value <- eval(e[[3]], ns)
      if (is.function(value)) environment(value) <- ns
      if (exists(name, envir = ns, inherits = FALSE)) {
        unlockBinding(name, ns)
        assign(name, value, envir = ns)
      }
    }
  }
  pristine <- readRDS(out)
  calls <- probes()
  now <- lapply(calls, answer)
  for (i in seq_along(calls)) {
    if (!identical(now[[i]], pristine[[i]], num.eq = FALSE)) {
      a <- calls[[i]]$a
      cat(sprintf("differs: %s(%s)\n", calls[[i]]$f,
                  paste(names(a), vapply(a, function(v) paste(deparse(v, width.cutoff = 60L)[1], collapse = ""), ""),
                        sep = " = ", collapse = ", ")))
      quit(save = "no", status = 0)
    }
  }
  cat("same\n")
}
