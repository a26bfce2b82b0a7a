#' Elementary symmetric sums without each item
#'
#' `select_sum_without(x, k)` gives, for every item `i` of `x`, the sums of
#' the orders `k` over all the items but `i`: a matrix with one row per order
#' and one column per item. They are what the gradient of a conditional
#' likelihood needs: the derivative of the sum of order \eqn{r}{r} with respect to
#' item `i`'s term for category `j` is the sum of order \eqn{r - j}{r - j} without item
#' `i`, and the probability of category `j` of item `i` given the score \eqn{r}{r}
#' is `x[[i]][j] * select_sum_without(x, r - j)[, i] / select_sum(x, r)`.
#'
#' It is a function of its own, not an argument of [select_sum()], because
#' its answer has another shape (a matrix, a column per item left out) and
#' another contract: no recursion defines these sums, so they are given to
#' within an accuracy, not to the bit, and every item is left out in turn, so
#' there is no `n`.
#'
#' `x` is what [select_sum()] takes: a numeric vector (one term per item, as a
#' Rasch model's `exp(-beta)`), or a list with one numeric vector per item, its
#' terms for categories 1, 2, ... (category 0 is 1), as a partial credit
#' model's. Where every term is positive and finite, the sums over all the
#' items are formed once in double-double arithmetic (about 106 bits), each
#' order in units of a power of two of its own that follow the sums as they
#' grow, so that nothing overflows or underflows on the way, and divided by
#' each item's polynomial, upwards from order 0 and downwards from the top
#' order, one order at a time for every item at once; each order is taken
#' from the direction whose running error bound is the smaller. Every
#' nonzero sum is then within 2^-48 of the exact value, relative (the bound
#' is checked for each column as it is formed), in `O(n * orders)` time, with
#' memory of about twice the result. A few items (up to 15 with one term
#' each, their terms between 2^-30 and 2^30) take the recursion over the
#' other items instead, every column at once, whose rounding errors stay
#' below 2^-48 at that size. A column whose bound does not hold (an item
#' with several categories whose middle categories dominate over a long
#' range of orders, where both divisions lose bits), and every column where
#' a term is zero, negative, infinite or `NA`, or lies beyond 2^-64 to
#' 2^64 (and every column, should the sums' table overflow on the way), is
#' the recursion of
#' [select_sum()] over the other items instead: its bits, `NA` rules and
#' range, at a cost of `n` times more.
#'
#' `log = TRUE` gives the natural logarithms of the sums, finite wherever the
#' sum is a positive number, however far past a double's range (the sums of
#' 1000 items are). Without it a sum past the range is `Inf` (or 0), with one
#' warning of class `calvorn_overflow_warning`.
#'
#' @param x A numeric or logical vector, one term per item; or a list of
#'   them, one per item, its terms for categories 1, 2, ...
#' @param k The orders: whole numbers from 0 to 2147483647, one or several.
#' @param log `FALSE` for the sums, `TRUE` for their natural logarithms.
#' @return A double matrix of `length(k)` rows and one column per item (named
#'   as `x` is): row `m`, column `i` is the sum of order `k[m]` over every item
#'   but item `i`, 0 (`-Inf` with `log = TRUE`) for an order above the other
#'   items' top categories.
#' @seealso [select_sum()] for the sums over all items;
#'   `psychotools::elementary_symmetric_functions(order = 1)`, which gives
#'   these sums times each item's term.
#' @examples
#' x <- c(2, 3, 5)
#' select_sum_without(x, 0:2)  # column 1: the sums of 3 and 5: 1, 8, 15
#' # the gradient of a Rasch model's conditional log-likelihood: with
#' # eps = exp(-beta), d log gamma_r / d beta_i = -eps_i gamma_{r-1}^(i) / gamma_r
#' beta <- seq(-2, 2, length.out = 6)
#' eps <- exp(-beta)
#' scores <- c(1, 3, 3, 4, 2)  # five persons' raw scores
#' log_gamma <- select_sum(eps, 0:6, log = TRUE)
#' log_without <- select_sum_without(eps, 0:5, log = TRUE)
#' # P(item i solved | score r) for the scores seen, one row per person
#' solved <- exp(t(t(log_without[scores, ]) - beta) - log_gamma[scores + 1])
#' rowSums(solved)  # each person's expected score given the score: the score
#' # items with three categories (a partial credit model's terms)
#' items <- list(c(1, 0.5), c(2, 1), c(0.5, 0.1))
#' select_sum_without(items, 0:4)
#' # 1000 items: their sums overflow a double, their logarithms do not
#' many <- exp(-seq(-4, 4, length.out = 1000))
#' range(select_sum_without(many, 0:999, log = TRUE))
#' @export
select_sum_without <- function(x, k, log = FALSE) {
  fun <- "select_sum_without"
  if (missing(x)) {
    missing_argument(fun, "x", "the items' terms, such as c(2, 3, 5) or list(c(1, 0.5), 2)")
  }
  if (missing(k)) missing_argument(fun, "k", "the orders of the sums, such as 0:(length(x) - 1)")
  items <- without_items(x, fun)
  check_orders(k, fun)
  if (is.object(log) || !is.logical(log) || length(log) != 1L || is.na(log)) {
    argument_error(fun, "log", "TRUE or FALSE", describe_value(log))
  }
  out <- matrix(if (log) -Inf else 0, length(k), length(items))
  if (!is.null(names(x))) colnames(out) <- names(x)
  highest <- sum(lengths(items))
  within <- k <= highest
  if (!any(within) || length(items) == 0L) return(out)
  top <- max(k[within])
  formed <- without_each_sums(items, top, log)
  unsure <- if (is.null(formed)) rep(TRUE, length(items)) else formed[[2L]]
  if (any(unsure)) {
    recursion <- without_by_recursion(items, which(unsure), top, log)
    if (is.null(formed)) {
      formed <- list(recursion)
    } else {
      formed[[1L]][, unsure] <- recursion
    }
  }
  sums <- formed[[1L]]
  out[within, ] <- sums[k[within] + 1L, , drop = FALSE]
  if (!log && !all(is.finite(sums)) && all(is.finite(unlist(items, use.names = FALSE)))) {
    warning(structure(class = c("calvorn_overflow_warning", "warning", "condition"), list(
      message = paste0(fun, "(): ", sum(!is.finite(out)), " sums are past the range of a ",
                       "double, though every term is finite. log = TRUE gives their logarithms."),
      call = NULL)))
  }
  out
}

# The items of x as a list of double vectors: x's elements one by one for a
# vector, the list's members (checked as select_sum() checks them) for a list.
without_items <- function(x, fun) {
  if (is.list(x) && !is.object(x)) {
    # a plain list of plain double vectors as it is
    plain <- vapply(x, function(item) is.double(item) && !is.object(item), NA)
    if (all(plain)) return(unname(x))
    return(category_items(x, length(x), default_n = TRUE, fun = fun))
  }
  if ((!is.numeric(x) && !is.logical(x) && !is.null(x)) || length(x) > largest_order) {
    argument_error(fun, "x", "a numeric or logical vector, or a list of them (one per item)",
                   describe_value(x))
  }
  as.list(as.double(.subset(x)))
}

# The columns `which` of the sums without each item, orders 0 .. top (cut at
# the items' total), each by select_sum()'s recursion over the other items,
# its range warnings left to the caller.
without_by_recursion <- function(items, which, top, log) {
  rows <- min(top, sum(lengths(items))) + 1L
  orders <- seq_len(rows) - 1L
  columns <- withCallingHandlers(
    vapply(which, function(i) select_sum(items[-i], orders, log = log), numeric(rows)),
    calvorn_overflow_warning = function(w) invokeRestart("muffleWarning"))
  matrix(columns, nrow = rows)
}
