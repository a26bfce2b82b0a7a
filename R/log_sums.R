# Every order's sum as its logarithm, past double's range: the recursion
# e(i, j) = e(i, j - 1) + e(i - 1, j - 1) * x[j], run over every order at once
# (as orders_in_one_pass() runs it) with an exponent that cannot overflow.
#
# Each slot holds a double m and a binary exponent p, the value m * 2^p, with
# m kept between 1/2 and 1 in magnitude. So does each element of x. A step
# multiplies two such mantissas (a product between 1/4 and 1, never out of
# range) and adds the exponents; the sum scales both terms to the larger
# exponent by an exact power of two and adds them. Scaling by a power of two
# commutes with rounding while nothing leaves the normal range, so every
# product and every sum rounds to the 53 bits the recursion would give with
# an unbounded exponent. A term scaled below the subnormal range is less
# than 2^-1000 of the other, far under half its last place: the sum rounds
# to the other whether the term is kept, flushed or rounded on the way.
#
# Zeros carry the exponent -Inf and non-finite values +Inf, so that scaling
# never forms 0 * Inf: the larger exponent wins outright, a term at it is
# taken as it is, and two infinities meet as the plain arithmetic meets
# them. A sum that is not a number follows the plain rule (the first NA or
# NaN of x[1..n], or NaN).

# The logarithm of 2 in two parts: the first with 32 significant bits, so
# that p * ln2_high is exact for every exponent a sum of doubles can reach.
ln2_high <- 0.693147180369123816490
ln2_low <- 1.90821492927058770002e-10

# m and p with x = m * 2^p and 1/2 <= |m| < 1 (m = x, p = -Inf or +Inf for
# zeros and non-finite values). log2() only estimates p; the division by 2^p
# is exact whatever the estimate, and one halving or doubling corrects it.
# Applied to finite mantissas of moderate range (sums of two terms of at most
# 1), and to doubles of every magnitude, subnormals included, in two steps.
split_binary <- function(x) {
  p <- floor(log2(abs(x))) + 1
  finite <- is.finite(p)
  half <- p %/% 2
  m <- x
  m[finite] <- x[finite] * 2^-half[finite] * 2^-(p[finite] - half[finite])
  big <- which(abs(m) >= 1)
  m[big] <- m[big] / 2
  p[big] <- p[big] + 1
  small <- which(abs(m) < 0.5 & m != 0)
  m[small] <- m[small] * 2
  p[small] <- p[small] - 1
  p[x == 0] <- -Inf
  p[is.na(p) | is.infinite(x)] <- Inf
  list(m = m, p = p)
}

# The terms a = m_a * 2^p_a and b = m_b * 2^p_b added at the larger exponent.
add_scaled <- function(ma, pa, mb, pb) {
  top <- pmax(pa, pb)
  # a term at the larger exponent (or both zeros, or both non-finite) is
  # taken as it is; the other is scaled down, never by 2^NaN
  sa <- 2^(pa - top)
  sa[pa == top] <- 1
  sb <- 2^(pb - top)
  sb[pb == top] <- 1
  sum <- ma * sa + mb * sb
  split <- split_binary(sum)
  finite_top <- is.finite(top)
  split$p[finite_top & is.finite(split$p)] <- split$p[finite_top & is.finite(split$p)] +
    top[finite_top & is.finite(split$p)]
  split
}

# The sums of orders 0 .. top over x[1..n] as mantissas and exponents:
# list(m, p), e(i, n) = m[i + 1] * 2^p[i + 1]. Elements that are all positive
# and finite take the blocks of steps below; any other x the careful steps.
scaled_orders <- function(x, n, top) {
  if (n == 0L || anyNA(x) || !all(x >= 0 & x < Inf)) return(scaled_orders_step_by_step(x, n, top))
  # A zero element changes no sum (each gains an exact 0) but makes the
  # slot born at its step 0 until the next: the sums of the others, orders
  # above their count exactly 0.
  positive <- if (all(x > 0)) x else x[x > 0]
  count <- length(positive)
  if (count == 0L) return(list(m = c(0.5, rep(0, top)), p = c(1, rep(-Inf, top))))
  scaled <- scaled_orders_in_blocks(positive, count, min(top, count))
  if (top > count) {
    scaled$m <- c(scaled$m, rep(0, top - count))
    scaled$p <- c(scaled$p, rep(-Inf, top - count))
  }
  scaled
}

# One step at a time, each slot's mantissa and exponent formed anew at every
# step: for any x, zeros, negative and non-finite elements among them.
scaled_orders_step_by_step <- function(x, n, top) {
  xs <- split_binary(x)
  m <- 0.5  # e(0, j) = 1 = 0.5 * 2^1
  p <- 1
  for (j in seq_len(n)) {
    step <- careful_step(m, p, xs$m[[j]], xs$p[[j]], j, top)
    m <- step$m
    p <- step$p
  }
  list(m = m, p = p)
}

# Step j of the recursion on slots m * 2^p (orders 0 .. min(j - 1, top)),
# by the element xm * 2^xp.
careful_step <- function(m, p, xm, xp, j, top) {
  # the products of orders 0 .. reach - 1 by x[j]
  reach <- min(j, top)
  below <- seq_len(reach)
  pm <- m[below] * xm
  pp <- p[below] + xp
  pp[is.na(pp) | !is.finite(pm)] <- Inf
  pp[which(pm == 0)] <- -Inf
  # orders 1 .. reach: each its old value plus the product below it; while
  # the row grows, the new top order is the product alone (0 + b = b)
  grows <- reach == length(m)
  summed <- if (grows) below[-reach] else below
  if (length(summed) > 0L) {
    s <- add_scaled(m[summed + 1L], p[summed + 1L], pm[summed], pp[summed])
    m[summed + 1L] <- s$m
    p[summed + 1L] <- s$p
  }
  if (grows) {
    m[[reach + 1L]] <- pm[[reach]]
    p[[reach + 1L]] <- pp[[reach]]
  }
  list(m = m, p = p)
}

# Steps in blocks between rescaling passes, for x all positive and finite,
# at the plain table's pace. Each slot i keeps an exponent P[i] for a whole
# block, and its mantissa m[i] holds e(i - 1, j) / 2^P[i]. The pass
# (shared_exponents()) groups neighbouring orders into bands that share one
# exponent, so the step is the plain table's on the mantissas, m[i] + m[i -
# 1] * x[j], except where a band starts: there the product is scaled by the
# exact power of two 2^(P[i - 1] - P[i]) that brings it to the band's
# exponent (a few entries, changed in place). A slot born while the row
# grows (the product alone) joins the top band.
#
# Scaling by a power of two commutes with rounding while every operand and
# result is a normal double, so each product and each sum has the bits of
# the recursion with an unbounded exponent. With positive elements no
# mantissa ever falls, and a slot is born at least the least mantissa times
# x[j]: the pass bounds that from below beforehand, so that every product of
# a mantissa by x[j] is a normal double. A product scaled below the normal
# range where a band starts is negligible: it is added to a mantissa of at
# least 2^-201, far above twice it, as the unbounded sum rounds to the other
# term. How far the mantissas grew is read in the block (run_block()): no
# mantissa falls, and every product is at most the sum it went into, so a
# largest mantissa of at most 2^1000 says every step before was in range.
# Where not even one step fits (an element far beyond the others' range),
# that step is a careful one.
scaled_orders_in_blocks <- function(x, n, top) {
  m <- 0.5  # e(0, j) = 1 = 0.5 * 2^1
  p <- 1
  j <- 0L
  last <- 256L  # as after a long block
  while (j < n) {
    bands <- shared_exponents(m, p)
    mb <- bands$m
    # the steps ahead whose products of a mantissa by x[j] stay above
    # 2^-1000: before step t every mantissa is at least the least one times
    # the elements below 1 of the steps before it
    ahead <- x[(j + 1L):min(n, j + 1024L)]
    least <- min(mb) * cumprod(c(1, pmin(ahead[-length(ahead)], 1)))
    steps <- match(TRUE, least * ahead < 2^-1000, nomatch = length(ahead) + 1L) - 1L
    # the largest mantissa is read every 16 steps, every 64 after a long
    # block, or every step after a short one (elements that make the sums
    # grow fast) or when the first steps were too many
    every <- if (last < 32L) 1L else if (last < 256L) 16L else 64L
    block <- if (steps > 0L) run_block(mb, x, j, steps, top, bands$starts, bands$factors, every)
    if (is.null(block) && steps > 1L && every > 1L) {
      block <- run_block(mb, x, j, min(steps, 16L), top, bands$starts, bands$factors, 1L)
    }
    last <- if (is.null(block)) 0L else block$steps
    if (is.null(block)) {
      split <- split_binary(m)
      xs <- split_binary(x[[j + 1L]])
      step <- careful_step(split$m, p + split$p, xs$m, xs$p, j + 1L, top)
      m <- step$m
      p <- step$p
      j <- j + 1L
      next
    }
    # the slots born in the block are at the top band's exponent
    m <- block$m
    p <- c(bands$p, rep(bands$p[[length(bands$p)]], length(m) - length(mb)))
    j <- j + block$steps
  }
  split <- split_binary(m)  # mantissas in [1/2, 1)
  list(m = split$m, p = p + split$p, normalized = TRUE)
}

# The bands of a rescaling pass over slots m * 2^p (every slot positive, m
# a normal double): each slot takes the multiple of 200 at or above its
# exponent, its mantissa scaled to it by an exact power of two, into about
# [2^-201, 1] (log2() only estimates the exponent, and nothing needs more).
# The sums of positive elements rise and then fall with the order, so a band
# starts only where they cross a multiple of 200 bits. Returns the scaled
# mantissas m, the shared exponents p, and where a band starts: the place in
# the products (that of the slot below) and the factor.
shared_exponents <- function(m, p) {
  band_p <- 200 * ceiling((log2(m) + p) / 200)
  starts <- which(band_p[-1L] != band_p[-length(band_p)])
  # The factor in two halves, each a normal double: neighbouring sums of
  # positive elements differ by less than 2^1300 (e(i) / e(i - 1) is at most
  # sum(x), e(i - 1) / e(i) at most sum(1 / x)), while one power of two
  # would be 0 or Inf past 2^-1074 or 2^1023.
  apart <- band_p[starts] - band_p[starts + 1L]
  half <- apart %/% 2
  list(m = m * 2^(p - band_p), p = band_p, starts = starts,
       factors = cbind(2^half, 2^(apart - half)))
}

# Up to `steps` steps of the plain table on mantissas, from element j + 1,
# the products at `starts` scaled by `factors`: list(m, steps) of the steps
# kept. Every `every` steps the largest mantissa is read: past 2^900 the
# block ends there, for a rescaling pass; past 2^1000 (or NaN, where an
# infinite product met a factor of 0) the steps since the read before are
# dropped and it ends there. NULL when not one step was kept.
run_block <- function(m, x, j, steps, top, starts, factors, every) {
  scaled <- length(starts) > 0L
  above <- starts + 1L  # the slot each band's first product goes to
  low <- factors[, 1L]
  high <- factors[, 2L]
  kept <- m
  done <- 0L
  # a stretch of `every` steps at a time, with no test inside its loops:
  # those while the row grows, then those past the top order
  while (done < steps) {
    last <- min(steps, done + every)
    from <- j + done + 1L
    grows_to <- min(j + last, top)
    # (the plain step first, then the few sums at a band's start formed
    # again from the step's operands with the product scaled, in place: a
    # product held in a variable of its own would cost the step a sixth more)
    growing <- seq_len(max(0L, grows_to - from + 1L)) + (from - 1L)
    past_top <- seq_len(max(0L, j + last - max(from, top + 1L) + 1L)) + (max(from, top + 1L) - 1L)
    if (scaled) {
      for (jj in growing) {
        before <- m
        m <- c(m, 0) + c(0, m * x[[jj]])
        m[above] <- before[above] + before[starts] * x[[jj]] * low * high
      }
      below_top <- -length(m)
      for (jj in past_top) {
        before <- m
        m <- m + c(0, m[below_top] * x[[jj]])
        m[above] <- before[above] + before[starts] * x[[jj]] * low * high
      }
    } else {
      # one band: the plain table's steps as they are
      for (jj in growing) m <- c(m, 0) + c(0, m * x[[jj]])
      below_top <- -length(m)
      for (jj in past_top) m <- m + c(0, m[below_top] * x[[jj]])
    }
    largest <- max(m)
    if (!isTRUE(largest <= 2^1000)) break
    kept <- m
    done <- last
    if (largest > 2^900) break
  }
  if (done > 0L) list(m = kept, steps = done)
}

# The R-level routes hold x[1..n] as doubles and step over them in R: past
# 2^27 elements (1 GiB, and minutes of steps) they refuse, where the native
# sums leave double's range, rather than ask R for the copy (a compact
# sequence such as 1:1e9 would be expanded whole).
largest_log_count <- 2^27

log_count_error <- function(n) {
  argument_error("select_sum", "n",
                 sprintf(paste("at most %.0f with log = TRUE where the sums leave the range of a",
                               "double (the logarithms are formed in R, over a copy of x[1..n])"),
                         largest_log_count),
                 describe_number(n))
}

# log e(k, n) of x for the orders k (whole, 0 or more). Where the plain
# recursion is shown not to leave the normal range of doubles, its sums are
# the scaled recursion's to the bit, and so are their logarithms: one order
# (or a few) by the native routine, whose result says whether it left the
# range, every order by the plain table, where the elements bound its sums
# (in_range_by_bounds()). Otherwise, or for the orders that did leave it,
# the scaled recursion, up to the largest of them.
log_orders <- function(x, k, n) {
  out <- rep(-Inf, length(k))  # an order above n: log(0)
  within <- k <= n
  orders <- k[within]
  if (length(orders) == 0L) return(out)
  native <- !((n > 60 || length(k) > n + 1) && table_costs_less(k, n))
  top <- max(orders)
  sums <- NULL
  if (native) {
    sums <- numeric(length(orders))
    left <- logical(length(orders))
    count <- as.integer(n)
    for (i in seq_along(orders)) {
      one <- .Call(.c_select, as.integer(orders[[i]]), count, x)
      # a subnormal sum, even an exact one, takes the scaled route, whose
      # logarithm of it is formed otherwise; an element's NA or NaN is final,
      # the native routine's rule for it applied (and its log() is itself)
      left[[i]] <- if (is.na(one)) !element_not_a_number(one) else
        is.object(one) || !is.finite(one) || (one != 0 && abs(one) < smallest_normal)
      sums[[i]] <- one
    }
    if (any(left)) top <- max(orders[left]) else top <- -1
  }
  # x's own first n elements as the native routine reads them (see
  # orders_in_one_pass()), where they are needed: the native calls read x
  # where it lies, and only a sum that left the range reads it again here
  if (top >= 0) {
    if (n > largest_log_count) log_count_error(n)
    values <- as.double(.subset(x, seq_len(n)))
  }
  if (!native && in_range_by_bounds(values, top)) {
    sums <- table_of_orders(values, n, top)[orders + 1]
    top <- -1
  }
  # log() once on each route's sums, so that negative sums warn once
  logs <- NULL
  if (!is.null(sums)) {
    logs <- sums
    if (top >= 0) logs[!left] <- log(sums[!left]) else logs <- log(sums)
  }
  if (top >= 0) {
    scaled <- scaled_orders(values, n, top)
    from_scaled <- log_of_scaled(scaled$m, scaled$p, isTRUE(scaled$normalized))[orders + 1]
    # the rule for a sum that is not a number, on the elements read here
    from_scaled <- sums_not_a_number(from_scaled, values)
    if (is.null(logs)) logs <- from_scaled else logs[left] <- from_scaled[left]
  }
  out[within] <- logs
  out
}

# Whether no partial sum and no product of the plain table of orders up to
# top over x can leave the normal range of doubles: for finite elements none
# of which is negative, every nonzero partial sum of order i at least the
# bound of first_order_below_normal(), and at most sum(x)^i / i!, the
# largest e(i) of elements of that sum (kept below 2^1010: the sum is taken
# in long double, and lgamma() is not exact).
in_range_by_bounds <- function(x, top) {
  if (top == 0 || length(x) == 0L) return(TRUE)
  ends <- c(min(x), max(x))  # each NA or NaN where an element is
  if (!isTRUE(ends[[1L]] >= 0 && ends[[2L]] < Inf)) return(FALSE)  # NA where an element is
  if (first_order_below_normal(x, top, ends[[1L]]) <= top) return(FALSE)
  total <- sum(x)
  if (total <= 1) return(TRUE)  # then every e(i) is at most 1
  i <- seq_len(top)
  max(i * log(total) - lgamma(i + 1)) < 1010 * log(2)
}

# log(m * 2^p): where the value is a normal double, the logarithm of that
# double, so that a sum in range gives log() of the plain sum to the bit;
# elsewhere log(m) + p log(2), which overflows nowhere. A negative value
# gives what log() gives for it.
log_of_scaled <- function(m, p, normalized = FALSE) {
  # a slot that is a product alone (the top order while the row grows) may
  # hold a mantissa between 1/4 and 1/2: brought back to [1/2, 1) first
  # (the blocks' route gives them so already), so that the exponent tells
  # whether the value is a normal double
  if (!normalized) {
    again <- split_binary(m)
    moved <- is.finite(again$p)
    m[moved] <- again$m[moved]
    p[moved] <- p[moved] + again$p[moved]
  }
  finite <- is.finite(p)
  normal <- finite & p >= -1021 & p <= 1024
  half <- p[normal] %/% 2
  value <- m  # for 0, NA, NaN and Inf: log() of it
  value[normal] <- m[normal] * 2^half * 2^(p[normal] - half)
  out <- log(value)  # once, so that negative sums warn once
  far <- finite & !normal
  out[far] <- p[far] * ln2_high + (out[far] + p[far] * ln2_low)
  out
}
