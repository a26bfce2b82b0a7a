# A short tour of calvorn's three routines.
library(calvorn)

# 1. The product, strictly left to right in doubles.
mumul(c(2, 3, 4))
mumul(c(1e308, 10, 0.1))  # Inf: 1e308 * 10 overflows a double ...
prod(c(1e308, 10, 0.1))   # ... which prod()'s long double accumulator hides
mumul(c(NA, NaN))         # the first missing value in order is the one kept
mumul(1:10)               # integers, converted on the fly
mumul(1:1e7)              # a compact sequence, read where it lies: nothing allocated

# 2. The elementary symmetric sum of order k over the first n elements.
x <- c(2, 3, 5)
select_sum(x, 0:4)        # every order: 1, 2+3+5, 2*3+2*5+3*5, 2*3*5, 0
select_sum(seq_len(1e8), 2, n = 10)  # reads 10 elements of the sequence
sprintf("%a", select_sum(c(0.1, 0.2, 0.3, 0.4), 2))  # the recursion's own bits
# 4000 values of about 0.18 keep every partial sum within a double's range
x <- runif(4000, 0.17, 0.19)
system.time(big <- select_sum(x, 2000))  # no recursion, no hang
big
# (a sum that runs long answers Ctrl-C at once, as R's own loops do)
# past a double's range, the logarithms: 1000 Rasch items spread over 8 logits
eps <- exp(-seq(-4, 4, length.out = 1000))
suppressWarnings(select_sum(eps, 500))  # Inf, with a warning that names log = TRUE
select_sum(eps, 500, log = TRUE)

# 3. Indexed names: a stem and numbers, or why and where the first name fails
#    ($failed_at); a success never carries a missing number.
scan_varname(c("beta1", "beta2", "beta10"))
scan_varname(c("x1.5", "x2.25"))
scan_varname(c("x1", "y2"))
scan_varname(c("x1", "x2b"))
