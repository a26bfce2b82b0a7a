# Time against n for select_sum(), psychotools and the literal recursion, on
# log scales, at k = n / 2 (the widest table), written to man/figures/select_sum.png
# with base R graphics. The recursion is timed only while it finishes in
# seconds: its 2 B(n + 1, k) - 1 calls grow like 2^n.
source("bench/common.R")

literal_select <- function(k, n, x) {
  if (k == 0) return(1)
  if (k > n) return(0)
  a <- literal_select(k, n - 1, x)
  t <- x[[n]]
  b <- literal_select(k - 1, n - 1, x)
  b * t + a
}

# Item difficulties about 1.7 logits keep the sum of order n / 2 and every
# partial sum on the way within a double's range up to n = 4000 (past that
# no difficulties do), so every sum timed is one a user keeps.
difficulties <- function(n) 1.7 + 0.1 * rnorm(n)

set.seed(3)
sizes <- round(10^seq(log10(4), log10(4000), length.out = 20))
sizes <- unique(sizes + sizes %% 2)  # even, so k = n / 2 is whole
ours <- vapply(sizes, function(n) {
  x <- exp(-difficulties(n))
  stopifnot(is.finite(select_sum(x, n / 2)), select_sum(x, n / 2) > 0)
  median_of(function() select_sum(x, n / 2), max_iterations = 1000)
}, 0)
psycho <- vapply(sizes, function(n) {
  beta <- difficulties(n)
  median_of(function() psychotools::elementary_symmetric_functions(beta, order = 0L),
            max_iterations = 1000)
}, 0)
recursion_sizes <- sizes[sizes <= 18]
recursion <- vapply(recursion_sizes, function(n) {
  x <- exp(-difficulties(n))
  median_of(function() literal_select(n / 2, n, x), min_iterations = 3, max_iterations = 1000)
}, 0)

print(data.frame(n = sizes, select_sum = fmt_time(ours), psychotools = fmt_time(psycho),
                 recursion = c(fmt_time(recursion), rep("", length(sizes) - length(recursion)))),
      row.names = FALSE)

png("man/figures/select_sum.png", width = 800, height = 560, res = 110)
par(mar = c(4.5, 5, 3, 1))
range_y <- range(c(ours, psycho, recursion))
plot(sizes, psycho, log = "xy", type = "b", pch = 17, col = "darkorange3", ylim = range_y,
     xlab = "n (k = n / 2)", ylab = "", axes = FALSE,
     main = "Elementary symmetric sum of order n / 2")
# Times as a reader says them, and n at round values, whatever the font's width.
seconds <- 10^(-6:0)
axis(2, at = seconds, las = 1, cex.axis = 0.9,
     labels = c("1 \u00b5s", "10 \u00b5s", "100 \u00b5s", "1 ms", "10 ms", "100 ms", "1 s"))
axis(1, at = c(4, 10, 30, 100, 300, 1000, 4000), cex.axis = 0.9,
     labels = c("4", "10", "30", "100", "300", "1000", "4000"))
box()
mtext("median time per call", side = 2, line = 3.8)
lines(sizes, ours, type = "b", pch = 19, col = "navy")
lines(recursion_sizes, recursion, type = "b", pch = 15, col = "firebrick")
# Top left, right of the recursion's steep line, above the other two.
legend(x = 25, y = max(range_y), bty = "n", pch = c(15, 17, 19), lty = 1,
       col = c("firebrick", "darkorange3", "navy"),
       legend = c("the literal recursion, in R", "psychotools (every order)",
                  "calvorn::select_sum"))
grid(equilogs = FALSE)
invisible(dev.off())
cat("wrote man/figures/select_sum.png\n")
