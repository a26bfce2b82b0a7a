# The calls a loop makes, timed with the package built from the working tree
# and with the one built from an earlier commit (make bench-against BASE=...),
# each in processes of its own that take turns, so that what the machine is
# doing meanwhile falls on both alike: the one-order call of the fast path
# at n = 10 to 200, and every order at n = 300, elements about 1, whose sums
# stay in range. Prints the least time per call of each and their ratio,
# after 1500 random calls whose values it compares to the bit, showing the
# calls that differ.
#
# Usage: Rscript bench/against_commit.R LIB BASE_LIB [ROUNDS]
#        Rscript bench/against_commit.R --child LIB   (one round, one library)
#        Rscript bench/against_commit.R --values LIB FILE   (the random calls' values)
args <- commandArgs(trailingOnly = TRUE)

calls <- list(
  list(name = "one order, n = 10, k = 5", n = 10, k = 5, batch = 200),
  list(name = "one order, n = 50, k = 25", n = 50, k = 25, batch = 200),
  list(name = "one order, n = 100, k = 50", n = 100, k = 50, batch = 200),
  list(name = "one order, n = 200, k = 100", n = 200, k = 100, batch = 200),
  list(name = "every order, n = 300", n = 300, k = 0:300, batch = 1)
)

# Random calls of every kind, plain and log = TRUE, whose values the two
# libraries must give to the bit: six kinds of input, n from 1 to 700, one
# order, several and every order.
values_of_random_calls <- function() {
  set.seed(48)
  kinds <- list(
    rasch = function(n) exp(-rnorm(n, sd = 1.5)),
    spread = function(n) exp(-rnorm(n, sd = 3)),
    uniform = function(n) runif(n),
    signed = function(n) rnorm(n),
    mixed = function(n) sample(c(0, 1e-300, 1e300, 5e-324, NA, NaN, Inf, -2, runif(8)), n, TRUE),
    zeros = function(n) ifelse(runif(n) < 0.2, 0, exp(-rnorm(n, sd = 1.5)))
  )
  out <- list()
  quiet <- function(expr) suppressWarnings(expr)
  for (i in 1:1500) {
    n <- sample(c(1:20, 50, 100, 250, 400, 700), 1)
    x <- kinds[[1 + i %% length(kinds)]](n)
    k <- switch(1 + i %% 3, sample(0:n, 1), sample(0:(n + 1), min(n, 5)), 0:n)
    out[[i]] <- list(x = x, k = k, plain = quiet(select_sum(x, k)),
                     log = quiet(select_sum(x, k, log = TRUE)))
  }
  out
}

if (args[[1]] == "--values") {
  library(calvorn, lib.loc = args[[2]])
  saveRDS(values_of_random_calls(), args[[3]])
  quit(save = "no")
}

if (args[[1]] == "--child") {
  library(calvorn, lib.loc = args[[2]])
  best <- vapply(calls, function(call) {
    set.seed(call$n)
    x <- runif(call$n, 0.5, 1.5)
    k <- call$k
    batch <- call$batch
    least <- Inf
    for (round in seq_len(if (batch > 1) 1500 else 1000)) {
      started <- bench::hires_time()
      for (i in seq_len(batch)) select_sum(x, k)
      least <- min(least, as.numeric(bench::hires_time() - started) / batch)
    }
    least
  }, 0)
  cat(best, "\n")
  quit(save = "no")
}

libs <- normalizePath(args[1:2])
rounds <- if (length(args) >= 3) as.integer(args[[3]]) else 3L
script <- normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)))
rscript <- file.path(R.home("bin"), "Rscript")
best <- matrix(Inf, length(calls), 2)
for (round in seq_len(rounds)) {
  for (who in if (round %% 2 == 1) 1:2 else 2:1) {
    out <- system2(rscript, c(shQuote(script), "--child", shQuote(libs[[who]])), stdout = TRUE)
    best[, who] <- pmin(best[, who], scan(text = out, quiet = TRUE))
  }
}
files <- c(tempfile(fileext = ".rds"), tempfile(fileext = ".rds"))
for (who in 1:2) system2(rscript, c(shQuote(script), "--values", shQuote(libs[[who]]), files[[who]]))
now <- readRDS(files[[1]])
base <- readRDS(files[[2]])
bits <- function(v) serialize(v, NULL)
differ <- which(!mapply(function(a, b) identical(bits(a), bits(b)), now, base))
cat(sprintf("1500 random calls, plain and log = TRUE: %d give other bits\n", length(differ)))
for (i in head(differ, 10)) {
  cat(sprintf("  x = %s (n = %d), k = %s\n", paste(format(head(now[[i]]$x, 6), digits = 4),
                                                  collapse = " "), length(now[[i]]$x),
              paste(head(now[[i]]$k, 6), collapse = " ")))
  for (route in c("plain", "log")) {
    if (!identical(bits(now[[i]][[route]]), bits(base[[i]][[route]]))) {
      cat(sprintf("    %-5s now %s\n          base %s\n", route,
                  paste(format(head(now[[i]][[route]], 6), digits = 6), collapse = " "),
                  paste(format(head(base[[i]][[route]], 6), digits = 6), collapse = " ")))
    }
  }
}
cat(sprintf("The working tree against %s: least per call over %d turns each\n", args[[2]], rounds))
cat(sprintf("%-30s %10s %10s %7s\n", "call", "base", "now", "ratio"))
for (i in seq_along(calls)) {
  cat(sprintf("%-30s %8.0f ns %8.0f ns %7.3f\n", calls[[i]]$name, best[i, 2] * 1e9,
              best[i, 1] * 1e9, best[i, 1] / best[i, 2]))
}
