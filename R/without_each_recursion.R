# The sums without each item, for items whose terms are all positive and
# finite: for every item i the sums of orders 0 .. top over all the items but
# i, to within 2^-50 of the exact value, relative, or a word that a column
# is to be formed otherwise (src/DESIGN.md, "The sums without each item").
#
# Few items take the recursion over the others for every item at once, in
# plain doubles, as a matrix with a column per item. Otherwise the sums over
# all items are formed once in double-double arithmetic, each order in units
# of its own power of two, and divided by each item's polynomial, upwards
# from order 0 and downwards from the top, one order at a time for every item
# of a number of terms at once (vectors of length n); each order is taken
# from the direction whose running error bound is the smaller.
#
# The double-double steps are Dekker's and Knuth's error-free sums and
# products (the product by splitting each factor into halves of 26 bits).
# They hold only with every product rounded on its own, which R's vector
# arithmetic does: it never fuses a product into a sum. They are written out
# in the loops rather than called, since a call of an R function costs as
# much as several vector operations of a few hundred elements.

# 2^27 + 1: a * split_factor splits a into halves of 26 bits each.
split_factor <- 134217729

# Each order's relative error bound in units of 2^-103 (every product and sum
# of positive double-doubles within 2^-104 of its exact value): of the table,
# per item and term on any path; of each step of a division, per term.
without_unit <- 2^-103
without_trusted <- 2^-50

# The plain recursion over the other items holds every sum within
# gamma(depth) = depth u / (1 - depth u), u = 2^-53, of its exact value,
# relative, where the depth is the most roundings on any path: one product
# and at most c sums an item of c terms. Up to a depth of 31 that is below
# 2^-48; terms within 2^-30 and 2^30 keep every product of at most 31 of them
# a normal double.
few_items_depth <- 31
few_items_range <- 2^30

# list(sums, unsure): the matrix of orders 0 .. min(top, reach) (rows) by
# item (columns) of the sums without each item, or their logarithms, and
# which columns are to be formed otherwise; NULL where the terms are not all
# positive and finite or neighbouring orders lie too far apart for the
# double-double units (then every column is).
without_each_sums <- function(items, top, log) {
  counts <- lengths(items)
  terms <- unlist(items, use.names = FALSE)
  if (length(terms) > 0L && !isTRUE(min(terms) > 0 && max(terms) < Inf)) return(NULL)
  reach <- sum(counts)
  rows <- min(top, reach) + 1
  if (sum(counts + 1L) <= few_items_depth &&
      (length(terms) == 0L || (min(terms) >= 1 / few_items_range && max(terms) <= few_items_range))) {
    sums <- without_each_by_matrix(items, counts, reach)[seq_len(rows), , drop = FALSE]
    return(list(if (log) base::log(sums) else sums, logical(length(items))))
  }
  p <- order_exponents(items, terms, counts, reach)
  apart <- outer(seq_len(max(counts)), seq_len(reach + 1L), function(j, r) {
    below <- r - j
    ifelse(below >= 1L, p[pmax(below, 1L)] - p[r], 0)
  })
  if (!all(abs(apart) <= 960)) return(NULL)
  ratios <- 2^apart  # ratios[j, r + 1] = 2^(p[r - j] - p[r]), exact
  table <- double_double_table(items, reach, p, ratios)
  sums <- matrix(if (log) -Inf else 0, rows, length(items))
  unsure <- logical(length(items))
  for (c in unique(counts)) {
    members <- which(counts == c)
    if (c == 0L) {
      # an item of no categories changes no sum
      sums[, members] <- handed_back(table$high, table$low, p, log)[seq_len(rows)]
      next
    }
    column <- divided_by_items(items[members], c, table, reach, p, ratios, length(items),
                               max(counts))
    filled <- min(rows, reach - c + 1)
    sums[seq_len(filled), members] <-
      handed_back(column$high[seq_len(filled), , drop = FALSE],
                  column$low[seq_len(filled), , drop = FALSE], p[seq_len(filled)], log)
    unsure[members] <- column$unsure
  }
  list(sums, unsure)
}

# v = high + low in units 2^p (p one per row), as the sum or its logarithm.
handed_back <- function(high, low, p, log) {
  v <- high + low
  if (log) return(p * ln2_high + (base::log(v) + p * ln2_low))
  half <- p %/% 2
  v * 2^half * 2^(p - half)  # each factor a normal double, one rounding at most
}

# Every order's unit: about the binary exponent of its sum over all items,
# so that each sum is near 1 in its units and the sums without an item (which
# are smaller) at most that. Any whole numbers near them serve.
order_exponents <- function(items, terms, counts, reach) {
  if (all(counts == 1L)) {
    scaled <- scaled_orders(terms, length(terms), reach)
  } else {
    table <- category_table(items, reach, least_terms(items))
    if (is.null(attr(table, "first_lost")) && all(table < 2^1000 & table > 2^-1000)) {
      return(round(log2(table)))
    }
    scaled <- category_scaled(items, reach)
  }
  scaled$p + round(log2(scaled$m))
}

# The sums over all items in double-double, each order r in units 2^p[r]:
# list(high, low) of orders 0 .. reach. The recursion as the plain table's,
# each product and sum error-free to 2^-104.
double_double_table <- function(items, reach, p, ratios) {
  high <- 2^-p[[1L]]
  low <- 0
  width <- 1L
  for (x in items) {
    c <- length(x)
    if (c == 0L) next
    # the row's halves, shared by the item's terms
    sp <- split_factor * high
    ah <- sp - (sp - high)
    at <- high - ah
    new_high <- c(high, numeric(c))
    new_low <- c(low, numeric(c))
    for (j in seq_len(c)) {
      to <- j + seq_len(width)  # orders j .. width - 1 + j, as indices
      r <- ratios[j, to]
      xj <- x[[j]]
      s <- split_factor * xj
      xh <- s - (s - xj)
      f <- xj * r
      fh <- xh * r
      fl <- (xj - xh) * r
      # the product of the row by f, error-free: ph + pl
      prod <- high * f
      err <- ((ah * fh - prod) + ah * fl + at * fh) + at * fl
      pl <- err + low * f
      ph <- prod + pl
      pl <- pl - (ph - prod)
      # added to orders j .. width - 1 + j of the new row
      a <- new_high[to]
      s <- a + ph
      b <- s - a
      l <- ((a - (s - b)) + (ph - b)) + (new_low[to] + pl)
      sh <- s + l
      new_high[to] <- sh
      new_low[to] <- l - (sh - s)
    }
    high <- new_high
    low <- new_low
    width <- width + c
  }
  list(high = high, low = low)
}

# The sums without each of `items` (all of c terms, m of them) of orders 0 ..
# reach - c, in units 2^p: list(high, low) as matrices of orders by item, and
# which items' columns hold an order bound to no better than 2^-50.
divided_by_items <- function(items, c, table, reach, p, ratios, count, widest) {
  m <- length(items)
  last <- reach - c  # the top order without such an item
  q <- lapply(seq_len(c), function(j) vapply(items, function(x) x[[j]], 0))
  qh <- lapply(q, function(v) {
    s <- split_factor * v
    s - (s - v)
  })
  ql <- lapply(seq_len(c), function(j) q[[j]] - qh[[j]])
  of_table <- (2 * count * widest + 4) * without_unit
  of_step <- (2 * widest + 6) * without_unit
  e_high <- table$high
  e_low <- table$low
  orders <- last + 1L
  up_h <- up_l <- up_b <- vector("list", orders)
  # Upwards: y[r] = e[r] - sum_j q_j y[r - j], each term in order r's units.
  for (r in 0:last) {
    i <- r + 1L
    yh <- rep(e_high[[i]], m)
    yl <- rep(e_low[[i]], m)
    met <- e_high[[i]]
    carried <- 0
    for (j in seq_len(min(c, r))) {
      ratio <- ratios[j, i]
      f <- q[[j]] * ratio
      a <- up_h[[i - j]]
      prod <- a * f
      sp <- split_factor * a
      ah <- sp - (sp - a)
      at <- a - ah
      err <- ((ah * (qh[[j]] * ratio) - prod) + ah * (ql[[j]] * ratio) + at * (qh[[j]] * ratio)) +
        at * (ql[[j]] * ratio)
      tl <- err + up_l[[i - j]] * f
      th <- prod + tl
      tl <- tl - (th - prod)
      # y - (th + tl)
      s <- yh - th
      b <- s - yh
      l <- ((yh - (s - b)) - (th + b)) + (yl - tl)
      yh <- s + l
      yl <- l - (yh - s)
      met <- met + abs(th)
      carried <- carried + f * up_b[[i - j]]
    }
    up_h[[i]] <- yh
    up_l[[i]] <- yl
    up_b[[i]] <- rep_len(of_table * e_high[[i]] + of_step * met + carried, m)
  }
  down_h <- down_l <- down_b <- vector("list", orders)
  # Downwards: from the equation of order s = r + c,
  # y[r] = (e[s] - sum_{j < c} q_j y[s - j]) / q_c (q_0 = 1).
  for (r in last:0) {
    s_order <- r + c
    i <- s_order + 1L
    yh <- rep(e_high[[i]], m)
    yl <- rep(e_low[[i]], m)
    met <- e_high[[i]]
    carried <- 0
    for (j in 0:(c - 1L)) {
      if (s_order - j > last) next  # an order above the top: 0
      k <- i - j
      if (j == 0L) {
        f <- 1
        th <- down_h[[k]]
        tl <- down_l[[k]]
      } else {
        ratio <- ratios[j, i]
        f <- q[[j]] * ratio
        a <- down_h[[k]]
        prod <- a * f
        sp <- split_factor * a
        ah <- sp - (sp - a)
        at <- a - ah
        err <- ((ah * (qh[[j]] * ratio) - prod) + ah * (ql[[j]] * ratio) +
                  at * (qh[[j]] * ratio)) + at * (ql[[j]] * ratio)
        tl <- err + down_l[[k]] * f
        th <- prod + tl
        tl <- tl - (th - prod)
      }
      s <- yh - th
      b <- s - yh
      l <- ((yh - (s - b)) - (th + b)) + (yl - tl)
      yh <- s + l
      yl <- l - (yh - s)
      met <- met + abs(th)
      carried <- carried + f * down_b[[k]]
    }
    ratio <- ratios[c, i]
    d <- q[[c]] * ratio
    dh <- qh[[c]] * ratio
    dl <- ql[[c]] * ratio
    # (yh + yl) / d: the quotient's error-free remainder, divided again
    q1 <- yh / d
    prod <- q1 * d
    sp <- split_factor * q1
    ah <- sp - (sp - q1)
    at <- q1 - ah
    err <- ((ah * dh - prod) + ah * dl + at * dh) + at * dl
    q2 <- (((yh - prod) - err) + yl) / d
    zh <- q1 + q2
    down_h[[r + 1L]] <- zh
    down_l[[r + 1L]] <- q2 - (zh - q1)
    down_b[[r + 1L]] <- (of_table * e_high[[i]] + of_step * met + carried) / d +
      of_step * abs(zh)
  }
  # Each order from the direction whose bound is the smaller, relative to
  # its value; a column any of whose orders is bound to no better than
  # 2^-50 is left to the caller. Matrices of orders by item.
  by_order <- function(v) matrix(unlist(v, use.names = FALSE), m)
  uh <- t(by_order(up_h))
  dh <- t(by_order(down_h))
  up <- t(by_order(up_b)) / uh
  up[!(uh > 0)] <- Inf
  down <- t(by_order(down_b)) / dh
  down[!(dh > 0)] <- Inf
  upwards <- up <= down
  upwards[is.na(upwards)] <- FALSE
  bound <- down
  bound[upwards] <- up[upwards]
  high <- dh
  high[upwards] <- uh[upwards]
  low <- t(by_order(down_l))
  low[upwards] <- t(by_order(up_l))[upwards]
  trusted <- bound <= without_trusted
  trusted[is.na(trusted)] <- FALSE
  list(high = high, low = low, unsure = colSums(!trusted) > 0)
}

# The sums of orders 0 .. reach without each item, every column at once: the
# recursion over the items in plain doubles on a matrix of orders by item,
# where an item's own column gains nothing at its step (its factor is 0).
without_each_by_matrix <- function(items, counts, reach) {
  n <- length(items)
  rows <- reach + 1L
  size <- rows * n
  e <- numeric(size)
  e[seq(1L, by = rows, length.out = n)] <- 1
  for (i in seq_len(n)) {
    x <- .subset2(items, i)
    old <- e
    for (j in seq_along(x)) {
      factors <- matrix(x[[j]], rows, n)
      factors[seq_len(j), ] <- 0  # the orders below j, where the shift wraps
      factors[, i] <- 0
      e <- e + c(numeric(j), old[seq_len(size - j)]) * factors
    }
  }
  matrix(e, rows, n)
}
