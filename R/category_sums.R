# Items with several categories: select_sum() given a list, one numeric vector
# per item, its terms for categories 1, 2, ... (category 0 is 1). The sums are
# the coefficients of the product of the items' polynomials
# 1 + x_i[1] z + x_i[2] z^2 + ..., formed by the recursion run item by item:
#
#   e_new[r] = e[r] + x_i[1] * e[r - 1] + x_i[2] * e[r - 2] + ...
#
# the terms added left to right in that order, each product and each sum
# rounded to double; e[r] is 0 above the orders reached so far, and a term
# whose e[r - j] lies below order 0 or above them is absent (never 0 * x, so
# that an infinite term meets no 0). A list of one-term items is the
# recursion of the vector form, bit for bit.

# The items x[[1]] .. x[[n]] of a plain list, checked, as a list of doubles
# read without any method of their class (as the vector form reads x).
category_items <- function(x, n, default_n, fun = "select_sum") {
  if (default_n) {
    n <- length(x)
  } else if (!is.numeric(n) || is.object(n) || length(n) != 1L || is.na(n) || n != trunc(n) ||
             n < 0 || n > length(x)) {
    wanted <- sprintf("a single whole number from 0 to length(x) = %.0f", as.double(length(x)))
    given <- if (!is.numeric(n) || is.object(n)) describe_value(n)
      else if (length(n) != 1L) sprintf("%.0f numbers", as.double(length(n)))
      else describe_number(n)
    argument_error(fun, "n", wanted, given)
  }
  items <- vector("list", n)
  for (i in seq_len(n)) {
    item <- .subset2(x, i)
    if (!is.numeric(item) && !is.logical(item) && !is.null(item)) {
      argument_error(fun, sprintf("x[[%.0f]]", as.double(i)),
                     "a numeric or logical vector (the item's terms for categories 1, 2, ...)",
                     describe_value(item))
    }
    # the item's own data: .subset() calls no method of its class
    items[[i]] <- as.double(.subset(item))
  }
  items
}

# The orders k, checked as the vector form checks them.
check_orders <- function(k, fun = "select_sum") {
  orders <- "whole numbers from 0 to 2147483647 (k is a 32-bit integer)"
  if (!is.numeric(k) || is.object(k)) argument_error(fun, "k", orders, describe_value(k))
  bad <- match(FALSE, !is.na(k) & k == trunc(k) & k >= 0 & k <= largest_order)
  if (!is.na(bad)) {
    argument_error(fun, if (length(k) == 1L) "k" else sprintf("k[%.0f]", as.double(bad)),
                   orders, describe_number(k[[bad]]))
  }
}

# select_sum() for a list x: the sums (or their logarithms) of the orders k
# over the items x[[1]] .. x[[n]]. A plain list of plain double vectors is
# read as it is; anything else is checked, and read as doubles, item by item.
category_sums <- function(x, k, n, log, default_n) {
  plain_n <- default_n || (is.numeric(n) && !is.object(n) && length(n) == 1L && !is.na(n) &&
                           n == trunc(n) && n >= 0 && n <= length(x))
  plain_k <- is.numeric(k) && !is.object(k) && !anyNA(k) && all(k >= 0 & k <= largest_order &
                                                                 k == trunc(k))
  # log read once, as the vector form reads it
  flag <- if (!is.object(log) && is.logical(log) && length(log) == 1L) log[[1L]] else NA
  if (!plain_n || !plain_k || is.na(flag)) {
    x <- category_items(x, n, default_n)
    check_orders(k)
    check_log(log, flag)
  } else {
    if (!default_n && n < length(x)) x <- x[seq_len(n)]
    # the items as they are where each is a plain double vector
    if (!all(vapply(x, is.double, NA, USE.NAMES = FALSE)) ||
        any(vapply(x, is.object, NA, USE.NAMES = FALSE))) {
      x <- category_items(x, length(x), default_n = TRUE)
    }
  }
  log <- flag
  n <- length(x)
  total <- sum(lengths(x))
  out <- rep(if (log) -Inf else 0, length(k))
  within <- k <= total  # orders above every item's top are 0
  if (!any(within)) return(out)
  orders <- k[within]
  top <- max(orders)
  least <- least_terms(x)
  table <- category_table(x, top, least)
  first_lost <- attr(table, "first_lost", exact = TRUE)
  attributes(table) <- NULL
  sums <- table[orders + 1]
  if (log) {
    # log() of the plain sums where the table stayed in double's normal
    # range: every term finite, no product below the smallest normal double,
    # every sum finite and none subnormal but an exact 0; otherwise the
    # scaled recursion's
    if (is.null(first_lost) && all(is.finite(table)) &&
        !any(table != 0 & abs(table) < smallest_normal)) {
      out[within] <- log(sums)
      return(out)
    }
    scaled <- category_scaled(x, top)
    out[within] <- category_not_a_number(log_of_scaled(scaled$m, scaled$p)[orders + 1], x)
    return(out)
  }
  if (anyNA(sums)) sums <- category_not_a_number(sums, x)
  # what the table did outside double's normal range, for the warning the
  # vector form gives: from finite terms only
  over <- !is.finite(sums)
  if (any(over) || !is.null(first_lost)) {
    values <- unlist(x, use.names = FALSE)
    if (all(is.finite(values))) {
      lost <- if (is.null(first_lost)) Inf else first_lost
      events <- as.integer(over) + 2L * (orders >= lost)
      sums <- range_checked(structure(sums, range = events), orders)
    }
  }
  out[within] <- sums
  out
}

# The sums with the rule for one that is not a number: the first NA or NaN
# among the items' terms, item by item, as it is, or NaN when none is.
category_not_a_number <- function(sums, x) {
  if (!anyNA(sums)) return(sums)
  sums_not_a_number(sums, unlist(x, use.names = FALSE))
}
