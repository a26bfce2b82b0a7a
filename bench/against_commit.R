# The calls a loop makes, timed with the package built from the working tree
# and with the one built from an earlier commit (make bench-against BASE=...),
# each in processes of its own that take turns, so that what the machine is
# doing meanwhile falls on both alike: the one-order call of the fast path
# at n = 10 to 200, and every order at n = 300, elements about 1, whose sums
# stay in range. Prints the least time per call of each and their ratio.
#
# Usage: Rscript bench/against_commit.R LIB BASE_LIB [ROUNDS]
#        Rscript bench/against_commit.R --child LIB   (one round, one library)
args <- commandArgs(trailingOnly = TRUE)

calls <- list(
  list(name = "one order, n = 10, k = 5", n = 10, k = 5, batch = 200),
  list(name = "one order, n = 50, k = 25", n = 50, k = 25, batch = 200),
  list(name = "one order, n = 100, k = 50", n = 100, k = 50, batch = 200),
  list(name = "one order, n = 200, k = 100", n = 200, k = 100, batch = 200),
  list(name = "every order, n = 300", n = 300, k = 0:300, batch = 1)
)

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
cat(sprintf("The working tree against %s: least per call over %d turns each\n", args[[2]], rounds))
cat(sprintf("%-30s %10s %10s %7s\n", "call", "base", "now", "ratio"))
for (i in seq_along(calls)) {
  cat(sprintf("%-30s %8.0f ns %8.0f ns %7.3f\n", calls[[i]]$name, best[i, 2] * 1e9,
              best[i, 1] * 1e9, best[i, 1] / best[i, 2]))
}
