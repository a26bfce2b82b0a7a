# A long call answers Ctrl-C as R's own loops do: the interrupt condition is
# signalled within a blink, the caller's handlers and on.exit() run, and the
# next call gives the same bits as ever.

# Each long call would run for minutes uninterrupted (a slow machine or
# valgrind only makes it longer); each small one has known bits.
long_calls <- list(
  list(routine = "select_sum", setup = "x <- runif(1e6)",
       long = "select_sum(x, 5e5)",  # 2.5e11 table entries
       after = 'sprintf("%a", select_sum(c(0.1, 0.2, 0.3, 0.4), 2))',
       want = '"0x1.6666666666668p-2"'),
  list(routine = "select_sum, x read by region", setup = "x <- 1:1e6",
       long = "select_sum(x, 5e5)",  # a compact sequence, read 2048 elements at a time
       after = "select_sum(1:10, 3, n = 4)", want = "50"),
  list(routine = "mumul", setup = "x <- 1:2^40",  # a compact sequence of 1.1e12 doubles
       long = "mumul(x)", after = "mumul(c(2, 3, 4))", want = "24"),
  list(routine = "scan_varname",
       setup = 'x <- rep(paste0("x", strrep("1", 1e5)), 1e5)',  # 1e10 bytes of digits
       long = "scan_varname(x)", after = 'scan_varname(c("x1", "x2.5"))$numbers',
       want = "c(1, 2.5)")
)

test_that("a long call is interrupted at once, cleanly, and the next call is exact", {
  skip_on_cran()
  skip_on_os("windows")  # no SIGINT to send
  limit <- if (slow_child) 10 else 1
  for (case in long_calls) {
    child <- interrupt_child(case$setup, case$long, case$after)
    label <- paste0(case$routine, ": ", paste(c(child$lines, child$stderr), collapse = " | "))
    expect_identical(child$lines, c("on.exit ran", "interrupted", case$want, "done"),
                     label = label)
    expect_lt(child$latency, limit, label = paste(case$routine, "seconds to report"))
    expect_identical(child$status, "0", label = label)  # under valgrind: no error, no leak
    expect_false(any(grepl("imbalance", child$stderr)), label = label)  # R's own probe
  }
})
