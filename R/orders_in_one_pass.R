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
  # Whether the table may leave double's normal range is told apart from
  # the table itself, at no cost to its steps, where the elements are finite
  # and none is negative. With elements of both signs a partial sum may
  # cancel to any small value, which no bound on the elements foresees: that
  # table watches its products. A non-finite element makes every sum of
  # order 1 or more not finite by itself, and then nothing is watched.
  # min() and max() are NA or NaN where an element is (range() would copy x).
  ends <- if (n > 0) c(min(x), max(x)) else c(1, 1)
  finite <- is.finite(ends[[1L]]) && is.finite(ends[[2L]])
  mixed_signs <- finite && ends[[1L]] < 0
  e <- if (mixed_signs) watched_table(x, n, top) else table_of_orders(x, n, top)
  sums <- e[k + 1]
  if (above_n) sums[k > n] <- 0
  sums <- sums_not_a_number(sums, x)
  if (!finite) return(sums)
  first_lost <- if (mixed_signs) attr(e, "first_lost") else first_order_below_normal(x, top, ends[[1L]])
  # per order: 1 when the sum is not finite from finite elements (it
  # overflowed), 2 when the order reaches one that may have lost bits
  events <- !is.finite(sums)
  if (first_lost <= top) events <- events + 2L * (k >= first_lost & k <= n)
  if (any(events)) attr(sums, "range") <- as.integer(events)
  sums
}

# The lowest order any of whose partial sums or products may fall below the
# smallest normal double, for finite x[1..n] of which none is negative and
# the smallest is `smallest`, or Inf. A nonzero partial sum of order i is at
# least the product of the first i nonzero elements, and a nonzero product
# of order i (e(i - 1, j - 1) * x[j]) at least that of the first i - 1 times
# the smallest nonzero element. cumprod() accumulates in long double: a
# relative error far under the factor 2 of margin.
first_order_below_normal <- function(x, top, smallest) {
  if (smallest == 0) {
    x <- x[x != 0]
    if (length(x) == 0L) return(Inf)
    smallest <- min(x)
  }
  bound <- 2 * smallest_normal / smallest
  if (bound > 1) return(1)  # an element alone is that small
  # every product of i <= top - 1 elements is at least smallest^(top - 1)
  # where the smallest is below 1 (at least 1 otherwise): when that clears
  # the bound, the products need not be formed (pow() is within an ulp,
  # far under the margin)
  if (smallest >= 1 || smallest^(top - 1) >= bound) return(Inf)
  prefix <- cumprod(x[seq_len(min(top, length(x)) - 1L)])  # orders 2, 3, ...
  if (length(prefix) == 0L || min(prefix) >= bound) return(Inf)
  match(TRUE, prefix < bound) + 1
}

# e(0 .. top, n) of x: the recursion run forwards, every order at once.
table_of_orders <- function(x, n, top) {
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
  e
}

# The same table, its products watched: attribute first_lost is the lowest
# order a product of which fell below the smallest normal double from nonzero
# factors (so may have lost bits; a sum whose result is that small is
# exact), or Inf when none did.
watched_table <- function(x, n, top) {
  first_lost <- Inf
  e <- 1
  for (j in seq_len(n)) {
    reach <- min(j, top)
    factors <- e[seq_len(reach)]
    products <- factors * x[[j]]
    tiny <- abs(products) < smallest_normal & factors != 0 & x[[j]] != 0
    if (any(tiny, na.rm = TRUE)) first_lost <- min(first_lost, which(tiny)[[1L]])
    e <- if (reach == length(e)) c(e, 0) + c(0, products) else e + c(0, products)
  }
  structure(e, first_lost = first_lost)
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
