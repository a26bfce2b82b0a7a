# The recursion of items with several categories, item by item, in R's vector
# arithmetic over the row of orders:
#
#   e_new[r] = e[r] + x_i[1] * e[r - 1] + x_i[2] * e[r - 2] + ...
#
# R rounds every product and every sum of a vector operation to double on its
# own and never fuses them, so adding the products of the item's terms one
# term at a time over the whole row, term 1 first, forms each e_new[r] from
# the same operands by the same roundings, in the same order, as the scalar
# recursion. A term whose e[r - j] lies below order 0 or above the orders
# reached is absent: its place in the shifted row of products holds -0,
# which leaves every sum as it is (s + -0 is s for every double s, -0 and
# NaN included, where s + 0 would turn -0 into 0), and it is never formed as
# 0 * x, so an infinite term meets no 0. A new order starts from 0, as the
# scalar recursion's does. With one term per item this is the vector form's
# table step for step (its e[0] is 1, to which -0 adds nothing).

# The rows of -0 that pad a row of products, by length 0, 1, 2, ...
absent_terms <- function(widest) lapply(0:widest, function(length) rep(-0, length))

# e[0 .. reach] over the items (a list of double vectors), the orders above
# the items' total 0, with attribute first_lost where a product fell below
# the smallest normal double from nonzero factors (so may have lost bits):
# the lowest order such a product went to. Every product is watched, unless
# `least` gives each item's least term for items whose terms are all
# positive and finite: then an item's products are at least its least term
# times the least entry of the row before it, and are watched only from the
# first item where that bound falls below the smallest normal double.
category_table <- function(items, reach, least = NULL) {
  widest <- max(0L, lengths(items))
  pads <- absent_terms(widest)
  watch <- is.null(least)
  first_lost <- Inf
  e <- 1
  width <- 1L  # orders 0 .. width - 1 reached
  for (i in seq_along(items)) {
    x <- .subset2(items, i)
    c <- length(x)
    if (c == 0L) next
    if (!watch && min(e) * least[[i]] < smallest_normal) watch <- TRUE
    if (width + c <= reach + 1) {
      # the row grows by c orders: every product of e by a term is kept
      new <- c(e, numeric(c))  # new orders start from 0
      for (j in seq_len(c)) {
        products <- e * x[[j]]
        if (watch) first_lost <- min(first_lost, lost_below_normal(products, e, x[[j]], j))
        new <- new + c(pads[[j + 1L]], products, pads[[c - j + 1L]])
      }
      width <- width + c
    } else {
      # the row is cut at order reach: products of orders up to reach only
      grown <- reach + 1L
      new <- c(e, numeric(grown - width))
      for (j in seq_len(min(c, grown - 1L))) {
        used <- min(width, grown - j)
        factors <- if (used == width) e else e[seq_len(used)]
        products <- factors * x[[j]]
        if (watch) first_lost <- min(first_lost, lost_below_normal(products, factors, x[[j]], j))
        new <- new + c(pads[[j + 1L]], products, rep(-0, grown - j - used))
      }
      width <- grown
    }
    e <- new
  }
  if (width < reach + 1) e <- c(e, numeric(reach + 1 - width))
  if (first_lost < Inf) attr(e, "first_lost") <- first_lost
  e
}

# The lowest order a product of factors (orders 0, 1, ...) by a term, going to
# order (its own + j), that is below the smallest normal double though neither
# factor is 0; Inf where none is.
lost_below_normal <- function(products, factors, term, j) {
  if (is.na(term) || term == 0) return(Inf)
  tiny <- which(abs(products) < smallest_normal & factors != 0)
  if (length(tiny) == 0L) Inf else tiny[[1L]] - 1 + j
}

# Each item's least term where every term of every item is positive and
# finite (Inf for an empty item), or NULL.
least_terms <- function(items) {
  terms <- unlist(items, use.names = FALSE)
  if (length(terms) == 0L || !isTRUE(min(terms) > 0 && max(terms) < Inf)) return(NULL)
  counts <- lengths(items)
  if (all(counts > 0L)) return(vapply(items, min, 0, USE.NAMES = FALSE))
  vapply(items, function(x) if (length(x) == 0L) Inf else min(x), 0, USE.NAMES = FALSE)
}

# The same recursion on slots m * 2^p that never leave double's range
# (R/log_sums.R): m in [1/2, 1) in magnitude, p whole; 0 has p = -Inf and a
# value that is not finite is m itself with p = +Inf. Each product of
# mantissas rounds as the plain product would with an unbounded exponent and
# each sum is formed at the larger exponent (add_scaled()), so every slot
# holds the recursion's 53 bits. list(m, p) of orders 0 .. reach.
category_scaled <- function(items, reach) {
  m <- 0.5  # 1 = 0.5 * 2^1
  p <- 1
  width <- 1L
  for (x in items) {
    c <- length(x)
    if (c == 0L) next
    xs <- split_binary(x)
    grown <- min(width + c, reach + 1L)
    if (grown > width) {
      m <- c(m, numeric(grown - width))
      p <- c(p, rep(-Inf, grown - width))
    }
    old_m <- m
    old_p <- p
    for (j in seq_len(min(c, grown - 1L))) {
      used <- min(width, grown - j)
      below <- seq_len(used)
      pm <- old_m[below] * xs$m[[j]]
      pp <- old_p[below] + xs$p[[j]]
      pp[is.na(pp) | !is.finite(pm)] <- Inf
      pp[which(pm == 0)] <- -Inf
      to <- below + j
      s <- add_scaled(m[to], p[to], pm, pp)
      m[to] <- s$m
      p[to] <- s$p
    }
    width <- grown
  }
  if (width < reach + 1L) {
    m <- c(m, numeric(reach + 1L - width))
    p <- c(p, rep(-Inf, reach + 1L - width))
  }
  list(m = m, p = p)
}
