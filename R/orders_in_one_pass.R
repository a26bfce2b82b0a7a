# Several orders of one sum: each by the native routine, or all from one
# table built in R's own vector arithmetic, whichever costs less.
#
# The table is the recursion run forwards: after element j, e holds e(i, j)
# for every order i up to the largest asked. R rounds each product and each
# sum to double in its own pass over the vector, so every entry is formed
# from the same operands by the same two roundings as the native routine's,
# and carries its bits; no compiler can fuse them. Its cost is one R-level
# step per element plus a few passes over the row; the native routine's is
# one call per order plus k * (n - k + 1) multiply-adds.

# Nanoseconds, as measured on the development machine (DEVELOPING.md, "The
# cost model of several orders"): an R-level step of the table and an entry
# of it; a call of the native routine from the loop and an entry of its row.
table_step_ns <- 290
table_entry_ns <- 2.8
native_call_ns <- 220
native_entry_ns <- 0.06

# Whether the table is the cheaper way to the orders k of x[1..n].
table_costs_less <- function(k, n) {
  if (length(k) < 2L) return(FALSE)
  n <- as.double(n)
  top <- max(k)
  if (top > n) {
    k <- k[k <= n]
    if (length(k) < 2L) return(FALSE)
    top <- max(k)
  }
  # rows grow to top + 1 slots and stay there
  table_entries <- if (n <= top) n * (n + 1) / 2 else top * (top + 1) / 2 + (n - top) * top
  native_entries <- sum(k * (n - k + 1))
  n * table_step_ns + table_entries * table_entry_ns <
    length(k) * native_call_ns + native_entries * native_entry_ns
}

# The sums of the orders k (whole, 0 or more) over x[1..n], from the table,
# with the native routine's rule for a sum that is not a number: the first
# element of x[1..n] that is NA or NaN, as it is, or NaN when none is.
orders_in_one_pass <- function(x, k, n) {
  # x's own first n elements as the native routine reads them: .subset()
  # calls no method of x's class (no `[` or `[[` of its own), and as.double()
  # converts a logical's codes as R's coercion does, NA to NA_real_ and any
  # other code to its value. Only the n elements read are converted.
  x <- as.double(.subset(x, seq_len(n)))
  top <- max(k)
  above_n <- top > n
  if (above_n) top <- max(k[k <= n], 0)
  e <- 1
  for (j in seq_len(min(n, top))) {
    # e(i, j) = e(i, j - 1) + e(i - 1, j - 1) * x[j], every order at once;
    # the new top order is 0 + e(j - 1, j - 1) * x[j]
    e <- c(e, 0) + c(0, e * x[[j]])
  }
  if (n > top) {
    below_top <- -(top + 1)
    for (j in (top + 1):n) e <- e + c(0, e[below_top] * x[[j]])
  }
  sums <- e[k + 1]
  if (above_n) sums[k > n] <- 0
  sums_not_a_number(sums, x)
}

# The sums with the native routine's rule for one that is not a number: the
# first NA or NaN of x (the elements read), as it is, or NaN when none is.
sums_not_a_number <- function(sums, x) {
  if (anyNA(sums)) {
    first <- match(TRUE, is.na(x))
    sums[is.na(sums)] <- if (is.na(first)) NaN else x[[first]]
  }
  sums
}
