# An independent evaluation of the elementary symmetric sum: the defining
# recursion, written in R, where every `*` and `+` rounds to double on its
# own. Memoised only so that larger cases finish; each e(k, n) is still formed
# as b * t + a from the same two values, so the memo changes no bits.
recursive_select <- function(k, n, x) {
  memo <- new.env(hash = TRUE)
  e <- function(k, n) {
    if (k == 0) return(1)
    if (k > n) return(0)
    key <- paste(k, n)
    known <- memo[[key]]
    if (!is.null(known)) return(known)
    a <- e(k, n - 1)
    t <- x[[n]]
    b <- e(k - 1, n - 1)
    value <- b * t + a
    assign(key, value, envir = memo)
    value
  }
  e(k, n)
}

# Doubles with full mantissas, where a fused multiply-add would show in the
# last bit, sprinkled with the values that have rules of their own.
awkward_doubles <- function(n, specials = c(0, -0, -1, Inf, -Inf, NaN, NA)) {
  x <- rnorm(n) * 10^sample(-3:3, n, replace = TRUE)
  hit <- runif(n) < 0.15
  x[hit] <- sample(specials, sum(hit), replace = TRUE)
  x
}

# The same recursion evaluated as its table in R, one element at a time:
# e[i] holds e(i - 1, j) after step j, and a step forms every order it can
# reach from the previous step's values (R evaluates the whole right-hand
# side before assigning), each as b * t + a with R's own roundings. Fast
# enough for rows of thousands, so the wide native paths can be checked.
table_select <- function(k, n, x) {
  if (k == 0) return(1)
  if (k > n) return(0)
  e <- c(1, rep(0, k))
  for (j in seq_len(n)) {
    top <- min(j, k)
    e[2:(top + 1)] <- e[1:top] * x[[j]] + e[2:(top + 1)]
  }
  e[[k + 1]]
}

# The same table the other way round, for k near n: row[d + 1] holds
# e(j - d, j) for d = 0..n-k after step j, each formed as b * t + a from the
# previous step's e(j - 1 - d, j - 1) and e(j - d, j - 1) (0 for d = 0, as the
# recursion's e(j, j - 1)), and orders not yet reached hold e(0, j) = 1. It
# costs (n - k + 1) per element, so the narrow rows by gap of a long sum can
# be checked too.
table_select_by_gap <- function(k, n, x) {
  m <- n - k
  row <- rep(1, m + 1)
  for (j in seq_len(n)) {
    d <- 0:min(m, j - 1)
    prev <- row
    row[d + 1] <- prev[d + 1] * x[[j]] + c(0, prev)[d + 1]
  }
  row[[m + 1]]
}

# What a sum that is not a number carries: the first NA or NaN of x[1..n] as
# it is, or NaN when none is one and the arithmetic made it.
nan_of_sum <- function(x, n) {
  first <- which(is.na(x[seq_len(n)]))[1]
  if (is.na(first)) NaN else x[[first]]
}
