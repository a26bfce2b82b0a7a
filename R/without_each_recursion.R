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
  if (length(terms) == 0L || (sum(counts + 1L) <= few_items_depth &&
      min(terms) >= 1 / few_items_range && max(terms) <= few_items_range)) {
    sums <- without_each_by_matrix(items, counts, reach)[seq_len(rows), , drop = FALSE]
    return(list(if (log) base::log(sums) else sums, logical(length(items))))
  }
  if (max(terms) > table_term_range || min(terms) < 1 / table_term_range) return(NULL)
  table <- double_double_table(items, reach)
  p <- table$p
  apart <- outer(seq_len(max(counts)), seq_len(reach + 1L), function(j, r) {
    below <- r - j
    ifelse(below >= 1L, p[pmax(below, 1L)] - p[r], 0)
  })
  if (!isTRUE(all(abs(apart) <= 960))) return(NULL)  # NaN where the table overflowed
  ratios <- 2^apart  # ratios[j, r + 1] = 2^(p[r - j] - p[r]), exact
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
      handed_back(column$values[seq_len(filled), , drop = FALSE], 0, p[seq_len(filled)], log)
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

# The table's terms lie within 2^-64 and 2^64, and every entry between
# 2^-200 and 2^200 in its units before an item (rescaled where one leaves
# that). Then no entry falls below 2^-264: an entry only grows, and a new
# order always takes a product of the top order, in its own unit, by a term;
# so every low part stays a normal double (above 2^-916), and a product far
# below its entry changes it by less than its last bit however it rounds.
# Upwards nothing bounds a product in its units but the ratio of
# neighbouring sums, which items of several categories can make large: an
# entry past 2^996 (where a split overflows) or past the largest double
# makes the table NaN, and then every unit is, and the division is not
# taken (an answer that is NULL): no wrong sum comes from it.
table_term_range <- 2^64
table_rescale <- 2^200

# The sums over all items in double-double, orders 0 .. reach: list(high,
# low, p), the sum of order r being (high[r] + low[r]) * 2^p[r], high about 1.
# Each order keeps a unit 2^p of its own, so that nothing leaves double's
# range whatever the sums span (the middle orders of 1000 items pass
# 2^1000, and a partial sum of the table may lie 2^1000 below its final
# value, so no fixed unit per order serves): a new order takes the unit of
# the top order, and every unit is moved to its sum's exponent where an
# entry leaves [2^-200, 2^200]. ratios[[j]][s + 1] = 2^(p[s] - p[s + j]), the
# unit of order s in those of order s + j (s + j past the row: the top's),
# is kept beside them: an order born into the top's unit adds a ratio of 1.
double_double_table <- function(items, reach) {
  widest <- max(1L, lengths(items))
  high <- 1
  low <- 0
  p <- 0
  ratios <- rep(list(1), widest)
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
      r <- ratios[[j]]
      xj <- x[[j]]
      sx <- split_factor * xj
      xh <- sx - (sx - xj)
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
    p <- c(p, rep(p[[width]], c))
    width <- width + c
    if (!isTRUE(max(high) <= table_rescale && min(high) >= 1 / table_rescale)) {
      moved <- rescaled(high, low, p)
      high <- moved$high
      low <- moved$low
      p <- moved$p
      ratios <- unit_ratios(p, widest)
    } else {
      for (j in seq_len(widest)) ratios[[j]] <- c(ratios[[j]], rep(1, c))
    }
  }
  rescaled(high, low, p)
}

# The entries in units moved to their own exponents (exact: powers of two).
rescaled <- function(high, low, p) {
  d <- round(log2(high))
  scale <- 2^-d
  list(high = high * scale, low = low * scale, p = p + d)
}

# ratios[[j]][s + 1] = 2^(p[s] - p[s + j]), the top's unit past the row.
unit_ratios <- function(p, widest) {
  width <- length(p)
  lapply(seq_len(widest), function(j) 2^(p - c(p, rep(p[[width]], j))[j + seq_len(width)]))
}

# The sums without each of `items` (all of c terms, m of them) of orders 0 ..
# reach - c, in units 2^p: list(values, unsure), the values (high + low) as a
# matrix of orders by item, and which items' columns hold an order bound to
# no better than 2^-50.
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
  # by order, vectors over the items (a list's element is set without
  # copying, where a matrix's column costs microseconds): the values
  # upwards, then the values taken, and the relative bounds upwards
  values <- vector("list", orders)
  bounds <- vector("list", orders)
  # the last c orders' high and low parts and bounds, order r in slot r %% c
  ring_h <- ring_l <- ring_b <- vector("list", c)
  # Upwards: y[r] = e[r] - sum_j q_j y[r - j], each term in order r's units.
  for (r in 0:last) {
    i <- r + 1L
    yh <- e_high[[i]]
    yl <- e_low[[i]]
    met <- yh
    carried <- 0
    for (j in seq_len(min(c, r))) {
      ratio <- ratios[j, i]
      f <- q[[j]] * ratio
      fh <- qh[[j]] * ratio
      fl <- ql[[j]] * ratio
      slot <- (r - j) %% c + 1L
      a <- ring_h[[slot]]
      prod <- a * f
      sp <- split_factor * a
      ah <- sp - (sp - a)
      at <- a - ah
      tl <- (((ah * fh - prod) + ah * fl + at * fh) + at * fl) + ring_l[[slot]] * f
      th <- prod + tl
      tl <- tl - (th - prod)
      # y - (th + tl)
      s <- yh - th
      b <- s - yh
      l <- ((yh - (s - b)) - (th + b)) + (yl - tl)
      yh <- s + l
      yl <- l - (yh - s)
      met <- met + abs(th)
      carried <- carried + f * ring_b[[slot]]
    }
    slot <- r %% c + 1L
    bound <- of_table * e_high[[i]] + of_step * met + carried
    if (r == 0L) {
      yh <- rep(yh, m)
      yl <- rep(yl, m)
      bound <- rep(bound, m)
    }
    ring_h[[slot]] <- yh
    ring_l[[slot]] <- yl
    ring_b[[slot]] <- bound
    values[[i]] <- yh + yl
    bounds[[i]] <- bound / yh
  }
  # The orders below the first any of whose upward bounds fails (or is not
  # a number, or negative: the value was not positive) need no other
  # direction.
  up_bounds <- unlist(bounds, use.names = FALSE)
  up_bounds[is.na(up_bounds) | up_bounds < 0] <- Inf
  failed <- which(up_bounds > without_trusted)
  unsure <- logical(m)
  by_order <- function(v) matrix(unlist(v, use.names = FALSE), ncol = m, byrow = TRUE)
  if (length(failed) == 0L) return(list(values = by_order(values), unsure = unsure))
  lowest <- (failed[[1L]] - 1L) %/% m
  # Downwards: from the equation of order s = r + c,
  # y[r] = (e[s] - sum_{j < c} q_j y[s - j]) / q_c (q_0 = 1).
  ring_h <- ring_l <- ring_b <- vector("list", c)
  for (r in last:lowest) {
    s_order <- r + c
    i <- s_order + 1L
    yh <- e_high[[i]]
    yl <- e_low[[i]]
    met <- yh
    carried <- 0
    for (j in 0:(c - 1L)) {
      if (s_order - j > last) next  # an order above the top: 0
      slot <- (s_order - j) %% c + 1L
      if (j == 0L) {
        f <- 1
        th <- ring_h[[slot]]
        tl <- ring_l[[slot]]
      } else {
        ratio <- ratios[j, i]
        f <- q[[j]] * ratio
        fh <- qh[[j]] * ratio
        fl <- ql[[j]] * ratio
        a <- ring_h[[slot]]
        prod <- a * f
        sp <- split_factor * a
        ah <- sp - (sp - a)
        at <- a - ah
        tl <- (((ah * fh - prod) + ah * fl + at * fh) + at * fl) + ring_l[[slot]] * f
        th <- prod + tl
        tl <- tl - (th - prod)
      }
      s <- yh - th
      b <- s - yh
      l <- ((yh - (s - b)) - (th + b)) + (yl - tl)
      yh <- s + l
      yl <- l - (yh - s)
      met <- met + abs(th)
      carried <- carried + f * ring_b[[slot]]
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
    q2 <- (((yh - prod) - (((ah * dh - prod) + ah * dl + at * dh) + at * dl)) + yl) / d
    zh <- q1 + q2
    zl <- q2 - (zh - q1)
    bound <- (of_table * e_high[[i]] + of_step * met + carried) / d + of_step * abs(zh)
    slot <- r %% c + 1L
    ring_h[[slot]] <- zh
    ring_l[[slot]] <- zl
    ring_b[[slot]] <- bound
    # the order from the direction whose bound is the smaller, relative to
    # its value
    k <- r + 1L
    down <- bound / zh
    down[is.na(down) | down < 0] <- Inf
    up <- up_bounds[(k - 1L) * m + seq_len(m)]
    taken <- zh + zl
    upwards <- which(up <= down)
    taken[upwards] <- values[[k]][upwards]
    values[[k]] <- taken
    unsure <- unsure | (up > without_trusted & down > without_trusted)
  }
  list(values = by_order(values), unsure = unsure)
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
  # 1 where a product of the j-th term goes, 0 at the orders below j of
  # every column, where the shift brings in the column before
  order <- rep(seq_len(rows), n)
  goes <- lapply(seq_len(max(1L, counts)), function(j) as.double(order > j))
  for (i in seq_len(n)) {
    x <- .subset2(items, i)
    old <- e
    own <- (i - 1L) * rows + seq_len(rows)
    for (j in seq_along(x)) {
      factors <- goes[[j]] * x[[j]]
      factors[own] <- 0
      e <- e + c(numeric(j), old[seq_len(size - j)]) * factors
    }
  }
  matrix(e, rows, n)
}
