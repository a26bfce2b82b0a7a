#' Elementary symmetric sums of order k
#'
#' `select_sum(x, k, n)` is the elementary symmetric sum of order `k` over
#' the first `n` elements of `x`: the sum, over every way of choosing `k` of
#' `x[1], ..., x[n]`, of the product of the chosen elements. Order 0 is 1,
#' order 1 the sum and order `n` the product, each taken left to right in
#' doubles (so they may differ from [sum()] and [prod()] in the last bits),
#' and any order above `n` is 0.
#' Given several orders, it returns the sum of each: `select_sum(x,
#' 0:length(x))` is every order at once.
#'
#' The value is defined by the recursion
#' \deqn{e(0, n) = 1,\quad e(k, n) = 0 \textrm{ for } k > n,}{e(0, n) = 1, e(k, n) = 0 for k > n,}
#' \deqn{e(k, n) = e(k-1, n-1) x_n + e(k, n-1),}{e(k, n) = e(k-1, n-1) * x[n] + e(k, n-1),}
#' with the product rounded to double before the sum is formed and the sum
#' rounded, never fused into one multiply-add. The result is that function of
#' `k`, `n` and `x` to the bit, on every platform, but it is computed without
#' recursion: one pass over the elements keeps a row of `min(k, n - k) + 1`
#' partial sums, so the cost is `k * (n - k + 1)` multiply-adds and the memory
#' a few bytes per order, whatever `n` is. Several orders are computed
#' either one by one or, when that costs less (say every order at once),
#' from one table of every order up to the largest, built in one pass with
#' R's own vector arithmetic, which rounds every product and every sum just
#' as the recursion does: either way each sum has the bits of the call with
#' that order alone, `NA` and `NaN` included.
#'
#' Past a few hundred elements the sums of the middle orders leave the range
#' of a double (about 1.8e308) and come back `Inf`; small elements can take
#' partial sums below the smallest normal double (about 2.2e-308), where
#' products lose bits. The sums keep the recursion's bits either way, and a
#' call whose recursion left the normal range from finite `x[1..n]` gives one
#' warning of class `calvorn_overflow_warning` (which a loop can muffle by
#' that class) naming the orders and what happened: a product or a sum
#' overflowed (the sum is then `Inf`, `-Inf` or `NaN`), or a product fell
#' below the smallest normal double, so that bits may have been lost (the
#' sum may be 0, or normal and some units in the last place off). One order,
#' and several orders computed one by one, are watched by the processor's
#' own overflow and underflow flags, which are raised exactly when a result
#' overflowed or lost bits below the normal range (where a processor keeps
#' no such flags, as under valgrind, a sum that is not finite still warns
#' and a loss of bits goes unseen). Every order from the table
#' is bounded instead where no element is negative: a nonzero partial sum of
#' order i is at least the product of the first i nonzero elements, and the
#' warning names every order from the first whose bound (that product times
#' the smallest nonzero element) falls below twice the smallest normal
#' double, which may be before any bit was lost; where the elements have both
#' signs the table watches its products themselves. Nothing is said when an
#' element is infinite or `NA`, whose sums of order 1 or more are not finite
#' by themselves.
#'
#' `log = TRUE` gives the logarithms instead, in R's convention (as
#' [dnorm()]'s `log`): the same recursion, every product and every sum
#' rounded to the same 53 bits, but run with an exponent that cannot
#' overflow or underflow, so that the logarithm is finite wherever the sum
#' is a finite positive number, `-Inf` only for a sum that is exactly 0, and
#' what [log()] gives for a negative sum. Where the plain sum gave no warning
#' (no partial sum left the normal range), it is `log()` of the plain sum to
#' the bit. Every order asked is taken from one pass over `x`, in R, over a
#' copy of `x[1..n]`: where the sums leave the range of a double, an `n`
#' above 134217728 (2^27, a copy of 1 GiB) is refused with an argument error
#' rather than copied.
#'
#' Only the first `n` elements are read, where they lie: a compact sequence
#' such as `1:1e9` is not expanded, and an integer or logical `x` is
#' converted element by element (`NA` to `NA_real_`), never copied whole. A
#' long vector can be used with an explicit `n` of at most 2147483647 (`n` is
#' a 32-bit integer). `k`, `n` and `log` are each read once, by their
#' elements, as the native routine reads them, so that an ALTREP vector's
#' methods are asked for each value once. `NA`, `NaN` and infinities enter the arithmetic like
#' any other double. When the sum is not a number it is the first of `x[1],
#' ..., x[n]` that is `NA` or `NaN`, as it is (so `c(NA, NaN)` gives `NA` and
#' `c(NaN, NA)` gives `NaN`, at every `k` and on every platform), or `NaN`
#' when no element is one and the arithmetic made it (`0 * Inf`, `Inf -
#' Inf`).
#'
#' A long sum answers an interrupt (Ctrl-C, or Esc in a GUI) within
#' milliseconds, as R's own loops do: the interrupt condition is signalled
#' and no value is returned.
#'
#' Given a list, one numeric vector per item (the item's terms for its
#' categories 1, 2, ...; category 0 is 1), it gives the generalised sums of
#' items with several categories, as a partial credit model takes them: the
#' coefficients of the product of the items' polynomials
#' \eqn{1 + x_{i1} z + x_{i2} z^2 + \dots}{1 + x[[i]][1] z + x[[i]][2] z^2 + ...},
#' by the recursion run item by item,
#' `e_new[r] = e[r] + x[[i]][1] * e[r - 1] + x[[i]][2] * e[r - 2] + ...`, the
#' terms added left to right, each product and each sum rounded to double.
#' Orders run from 0 to the sum of the items' top categories; `n` counts
#' items. A list of one-term items gives the bits of the vector form, and
#' the list form keeps its rules for `NA`, `NaN`, the range warning and
#' `log = TRUE`; an empty item changes no sum, and an item that is not a
#' numeric or logical vector is an argument error naming it. The sums
#' without each item are [select_sum_without()].
#'
#' An argument it cannot take, or one left out, is an error of class
#' `calvorn_argument_error` (see [calvorn-package]) that names the function,
#' the argument, what it takes and what it was given.
#'
#' @param x A numeric or logical vector (`NULL` is an empty one). A matrix
#'   or an array is read as its elements, in R's order. Or a list of them,
#'   one per item with several categories: its terms for categories 1, 2, ...
#' @param k The orders: whole numbers from 0 to 2147483647 (a 32-bit
#'   integer), one or several.
#' @param n How many leading elements of `x` to use: a single whole number
#'   from 0 to `length(x)`. Defaults to all of them (which needs a `length(x)`
#'   of at most 2147483647).
#' @param log `FALSE` for the sums, `TRUE` for their natural logarithms.
#' @return A double vector with one sum per element of `k`, in the order of
#'   `k`: 0 for an order above `n` (`-Inf` with `log = TRUE`).
#' @seealso `psychotools::elementary_symmetric_functions()`, which computes
#'   every order at once from item difficulties. Its own `log` argument means
#'   that its input is on the log scale, not that it returns logarithms.
#' @examples
#' x <- c(2, 3, 5)
#' select_sum(x, 1)  # 2 + 3 + 5
#' select_sum(x, 2)  # 2*3 + 2*5 + 3*5 = 31
#' select_sum(x, 3)  # 2*3*5
#' select_sum(x, 0:4)  # every order, and one above n: 1, 10, 31, 30, 0
#' select_sum(x, 2, n = 2)  # only the first two elements: 6
#' select_sum(1:1e9, 2, n = 10)  # reads 10 elements of the sequence
#' sprintf("%a", select_sum(c(0.1, 0.2, 0.3, 0.4), 2))  # the recursion's bits
#' # 1000 items of a Rasch model: the middle orders overflow, their logarithms do not
#' eps <- exp(-seq(-4, 4, length.out = 1000))
#' suppressWarnings(select_sum(eps, 500))  # Inf
#' select_sum(eps, 500, log = TRUE)
#' # items with 3, 2 and 3 categories: (1 + 2z + 3z^2)(1 + 5z)(1 + z + z^2)
#' select_sum(list(c(2, 3), 5, c(1, 1)), 0:5)
#' @export
select_sum <- function(x, k, n = length(x), log = FALSE) {
  if (missing(x)) values_required()
  if (missing(k)) orders_required()
  # The common calls, one order or every order over a plain vector, are
  # checked first, in tests the byte-code compiler turns into single
  # instructions (is.double(), is.object(), floor(), comparisons): such calls
  # run in loops, where the checks must not cost more than the call they
  # guard. A single order's value is tested inside switch(), whose first
  # branch is taken for TRUE and none for FALSE or NA, so an NA order needs
  # no is.na() call of its own to fall through. Anything else, log = TRUE
  # among it, takes the general checks, which say what is wrong.
  #
  # k and n are read once each, by their element method as the native
  # routine reads them, and every test and the routine take that copy: an
  # ALTREP vector may answer otherwise at a second reading, or have no data
  # pointer for R's arithmetic to read.
  if ((is.double(x) || is.integer(x) || is.logical(x)) && (is.double(k) || is.integer(k)) &&
      !(is.object(x) || is.object(k)) && missing(log)) {
    if (length(k) == 1L) {
      k <- k[[1L]]
      switch(k >= 0 && k <= 2147483647 && k == floor(k), if (missing(n)) {
        all_of_x <- length(x)
        if (all_of_x <= 2147483647) {
          value <- .Call(.c_select, k, all_of_x, x)
          # a class (and attribute "range") only where the recursion left
          # double's range
          if (is.object(value)) value <- range_checked(value, k)
          return(value)
        }
      } else if ((is.double(n) || is.integer(n)) && !is.object(n) && length(n) == 1L) {
        n <- n[[1L]]
        switch(n >= 0 && n <= length(x) && n <= 2147483647 && n == floor(n), {
          value <- .Call(.c_select, k, n, x)
          if (is.object(value)) value <- range_checked(value, k)
          return(value)
        })
      })
    } else if (length(k) > 1L && !anyNA(k <- k[seq_along(k)]) && min(k) >= 0 &&
               (is.integer(k) || (max(k) <= 2147483647 && all(k == floor(k))))) {
      # Several orders, all whole and in range, tested here rather than in
      # functions of their own: each call of an R function costs a few
      # tenths of a microsecond, as much as a native call from the loop.
      count <- if (missing(n)) length(x) else n
      if ((is.double(count) || is.integer(count)) && !is.object(count) &&
          length(count) == 1L && !is.na(count <- count[[1L]]) && count >= 0 && count <= length(x) &&
          count <= 2147483647 && count == floor(count)) {
        return(several_orders(x, k, count))
      }
    }
  }
  # Items with several categories (after the vector's fast paths, which a
  # list never takes, so that they pay nothing for it).
  if (is.list(x) && !is.object(x)) return(category_sums(x, k, n, log, default_n = missing(n)))
  # log is read once too, where it is TRUE or FALSE.
  flag <- if (!is.object(log) && is.logical(log) && length(log) == 1L) log[[1L]] else NA
  # One order's logarithm of a plain vector, log = TRUE given as such: the
  # native sum where it stayed in range (see log_orders()), checked as the
  # plain call is.
  if (isTRUE(flag) && (is.double(x) || is.integer(x) || is.logical(x)) && !is.object(x) &&
      (is.double(k) || is.integer(k)) && !is.object(k) && length(k) == 1L && missing(n) &&
      length(x) <= 2147483647 && isTRUE((k <- k[[1L]]) >= 0 && k <= 2147483647 && k == floor(k))) {
    value <- .Call(.c_select, k, length(x), x)
    # an element's NA or NaN is final, by the native routine's rule for it:
    # its log() is itself
    if (is.na(value) && element_not_a_number(value)) {
      attributes(value) <- NULL
      return(value)
    }
    if (!is.object(value) && is.finite(value) &&
        (value == 0 || abs(value) >= smallest_normal)) {
      return(log(value))
    }
  }
  default_n <- missing(n)
  checked <- check_select_arguments(x, k, if (!default_n) n, default_n)
  check_log(log, flag)
  if (flag) return(log_orders(x, checked$k, checked$n))
  several_orders(x, checked$k, checked$n)
}

# The sums of the orders k over x[1..n], arguments checked: from one table
# when that costs less, else one native call per order. The orders and the
# count are made integers once, so that no call converts its own.
several_orders <- function(x, k, n) {
  # Up to 60 elements and no more orders than there are, the native calls
  # cost less by the model whatever the orders: asked first, since the
  # model's own arithmetic costs a small call a sixth of its time.
  if ((n > 60 || length(k) > n + 1) && table_costs_less(k, n)) {
    return(range_checked(orders_in_one_pass(x, k, n), k))
  }
  k <- as.integer(k)
  n <- as.integer(n)
  sums <- numeric(length(k))
  events <- integer(length(k))
  for (i in seq_along(k)) {
    one <- .Call(.c_select, k[[i]], n, x)
    if (is.object(one)) events[[i]] <- attr(one, "range", exact = TRUE)
    sums[[i]] <- one
  }
  if (any(events != 0L)) attr(sums, "range") <- events
  range_checked(sums, k)
}

# The messages for the arguments select_sum() cannot do without, called
# only when one is missing.
values_required <- function() {
  missing_argument("select_sum", "x", "the values to choose from, such as c(2, 3, 5)")
}
orders_required <- function() {
  missing_argument("select_sum", "k", "the orders of the sums, such as 2 or 0:length(x)")
}

largest_order <- 2147483647

# Stops unless `log` is TRUE or FALSE, its value read once as `flag` (NA for
# anything else). A classed object is refused before its length() is asked:
# a class's own method may answer NA or NULL.
check_log <- function(log, flag) {
  if (is.na(flag)) {
    argument_error("select_sum", "log", "TRUE or FALSE",
                   if (!is.object(log) && is.logical(log) && length(log) != 1L)
                     sprintf("%.0f values", as.double(length(log)))
                   else describe_value(log))
  }
}

# Whether x's own data has an element at position i (reading that one alone,
# with no method of x's class): a class's length() may say more than x holds,
# and the native routine reads the data.
holds_element <- function(x, i) {
  tryCatch({
    .subset2(x, i)
    TRUE
  }, error = function(e) FALSE)
}

# The message for an x whose class says it is longer than it is.
class_length_error <- function(x, length_x, n, default_n) {
  says <- sprintf('length(x) = %.0f, as its class "%s" says', as.double(length_x), class(x)[[1L]])
  if (default_n) {
    argument_error("select_sum", "x", "a vector that holds as many elements as its length() says",
                   paste0("one with fewer than ", says, ": give `n`"))
  }
  argument_error("select_sum", "n", "a single whole number from 0 to the number of elements x holds",
                 sprintf("%s: x holds fewer than %s", describe_number(n), says))
}

# Stops with the message for the first argument select_sum() cannot take;
# otherwise the orders and the count, each read once (n is NULL where it
# was not given: then it is length(x), asked once).
check_select_arguments <- function(x, k, n, default_n) {
  fail <- function(arg, wanted, given) argument_error("select_sum", arg, wanted, given)
  if (!is.numeric(x) && !is.logical(x) && !is.null(x)) {
    fail("x", "a numeric or logical vector", describe_value(x))
  }
  orders <- "whole numbers from 0 to 2147483647 (k is a 32-bit integer)"
  if (!is.numeric(k) || is.object(k)) fail("k", orders, describe_value(k))
  k <- k[seq_along(k)]
  # the first order that is NA, not whole, negative or too large, by its place
  bad <- match(FALSE, !is.na(k) & k == trunc(k) & k >= 0 & k <= largest_order)
  if (!is.na(bad)) {
    fail(if (length(k) == 1L) "k" else sprintf("k[%.0f]", as.double(bad)), orders,
         describe_number(k[[bad]]))
  }
  length_x <- length(x)
  # a class's length() may answer anything
  if (!(is.numeric(length_x) && !is.object(length_x) && length(length_x) == 1L &&
        isTRUE(length_x >= 0))) {
    fail("x", "a vector whose length() is a whole number",
         sprintf('an object of class "%s" whose length() is %s', class(x)[[1L]],
                 if (is.numeric(length_x) && length(length_x) == 1L) describe_number(length_x)
                 else describe_value(length_x)))
  }
  if (default_n && length_x > largest_order) {
    signal_argument_error(sprintf(paste(
      "select_sum(): `x` has %.0f elements, more than `n` can count: n is a 32-bit integer,",
      "so at most %.0f leading elements are read. Give `n` to use that many or fewer."),
      as.numeric(length_x), largest_order))
  }
  if (default_n) n <- length_x
  if (is.numeric(n) && !is.object(n) && length(n) == 1L) {
    n <- n[[1L]]
    if (!is.na(n) && n == trunc(n) && n >= 0 && n <= min(length_x, largest_order)) {
      if (is.object(x) && n >= 1 && !holds_element(x, n)) class_length_error(x, length_x, n, default_n)
      return(list(k = k, n = n))
    }
  }
  counts <- if (length_x <= largest_order) {
    sprintf("a single whole number from 0 to length(x) = %.0f", as.numeric(length_x))
  } else {
    sprintf("a single whole number from 0 to %.0f (n is a 32-bit integer)", largest_order)
  }
  if (!is.numeric(n) || is.object(n)) fail("n", counts, describe_value(n))
  # lengths as doubles: a long vector's length is past what %d prints
  if (length(n) != 1L) fail("n", counts, sprintf("%.0f numbers", as.double(length(n))))
  fail("n", counts, describe_number(n))
}
