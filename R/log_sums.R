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
# list(m, p), e(i, n) = m[i + 1] * 2^p[i + 1].
scaled_orders <- function(x, n, top) {
  xs <- split_binary(x)
  m <- 0.5  # e(0, j) = 1 = 0.5 * 2^1
  p <- 1
  for (j in seq_len(n)) {
    # the products of orders 0 .. reach - 1 by x[j]
    reach <- min(j, top)
    below <- seq_len(reach)
    pm <- m[below] * xs$m[[j]]
    pp <- p[below] + xs$p[[j]]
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
  }
  list(m = m, p = p)
}

# log e(k, n) of x for the orders k (whole, 0 or more), from one pass.
log_orders <- function(x, k, n) {
  # x's own first n elements as the native routine reads them (see
  # orders_in_one_pass())
  x <- as.double(.subset(x, seq_len(n)))
  top <- min(max(c(k, 0)), n)
  scaled <- scaled_orders(x, n, top)
  logs <- log_of_scaled(scaled$m, scaled$p)
  out <- rep(-Inf, length(k))  # an order above n: log(0)
  within <- k <= n
  out[within] <- logs[k[within] + 1]
  sums_not_a_number(out, x)
}

# log(m * 2^p): where the value is a normal double, the logarithm of that
# double, so that a sum in range gives log() of the plain sum to the bit;
# elsewhere log(m) + p log(2), which overflows nowhere. A negative value
# gives what log() gives for it.
log_of_scaled <- function(m, p) {
  # a slot that is a product alone (the top order while the row grows) may
  # hold a mantissa between 1/4 and 1/2: brought back to [1/2, 1) first, so
  # that the exponent tells whether the value is a normal double
  again <- split_binary(m)
  moved <- is.finite(again$p)
  m[moved] <- again$m[moved]
  p[moved] <- p[moved] + again$p[moved]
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
