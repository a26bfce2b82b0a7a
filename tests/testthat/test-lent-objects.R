# Vectors whose ALTREP methods run code that is not ours: values and the
# protection balance hold whatever a class does, an error or a restart from
# one of its methods leaves the call as R's own would, an interrupt or time
# limit at a poll ends the call, nothing of the library's memory is lost on
# any of these paths, and the next call gives the same bits as ever.

# What a call came to: its value, its error's message, "interrupted", or
# "restarted" when a method invoked the restart the call runs under.
outcome <- function(call) {
  withRestarts(
    tryCatch(list(value = checked(call())),
             error = function(e) list(error = conditionMessage(e)),
             interrupt = function(e) list(value = "interrupted")),
    skip_it = function() list(value = "restarted"))
}

# The next ordinary calls, whose bits are known.
expect_next_calls_exact <- function(label) {
  expect_bits(select_sum(c(0.1, 0.2, 0.3, 0.4), 2), from_hex("3FD6666666666668"),
              label = paste("after", label))
  expect_bits(mumul(c(2, 3, 4)), 24, label = paste("after", label))
  expect_identical(unname(scan_varname(c("x1", "x2.5"))[1:2]), list("x", c(1, 2.5)),
                   label = paste("after", label))
}

test_that("region readers that give fewer or more values than asked read as the plain vector", {
  fx <- use_misbehaving()
  set.seed(23)
  values <- c(runif(2999, 0.5, 1.5), NaN, runif(2000, 0.5, 1.5))
  before_nan <- values[1:2999]
  # NA in the first region: the product must stop on it, since multiplying
  # on would quieten its bits
  na_first <- c(NA, runif(4999, 0.5, 1.5))
  # "one_says_all" copies one element and reports INT64_MAX copied: a count
  # added up unbounded wraps, and the next request starts at -2^63. A class
  # that checks its requests raises that as an error; one that does not reads
  # wherever it is sent.
  regions <- c("exact", "none", "one", "fewer", "more", "one_says_all")
  for (region in regions) for (checks in c(FALSE, TRUE)) {
    for (v in list(before_nan, values, na_first)) {
      x <- fx$odd_real(v, region = region, checks = checks)
      label <- sprintf("region %s, %s, %d values", region,
                       if (checks) "checked" else "unchecked", length(v))
      expect_bits(checked(mumul(x)), mumul(v), label = paste("mumul:", label))
      for (k in c(1, 3, 300, length(v) - 2)) {
        expect_bits(muffle_overflow(checked(select_sum(x, k))), muffle_overflow(select_sum(v, k)),
                    label = sprintf("select_sum(, %d): %s", k, label))
      }
      # through the entry point as well, called by do.call() so that R
      # itself checks the protection stack's balance after it (it does not
      # for a call made by compiled code, such as select_sum()'s); not by
      # native(), whose serialize() would ask x for its data pointer
      entry <- list("Rf_select", 3L, length(v), x, PACKAGE = "calvorn")
      sum <- checked(do.call(.Call, entry))
      attributes(sum) <- NULL  # as native() drops the range's attribute and class
      expect_bits(sum, native("Rf_select", 3L, length(v), v), label = paste("Rf_select:", label))
    }
  }
})

test_that("an element read by region that is not finite is told apart from an overflow", {
  fx <- use_misbehaving()
  # the infinity is the last element of the second region of 2048 read
  values <- c(rep(1e300, 4095), Inf, 1)
  for (region in c("exact", "none", "one", "fewer", "more")) {
    expect_silent(select_sum(fx$odd_real(values, region = region), 2))
    expect_warning(select_sum(fx$odd_real(values[-4096], region = region), 2),
                   "the sum of order 2 is Inf", class = "calvorn_overflow_warning")
  }
})

test_that("k and n are read once, by their element method, on every route", {
  fx <- use_misbehaving()
  # no data pointer for R's arithmetic, and an error at a second reading
  once <- function(v) {
    fx$odd_real(v, method = "elt", at = length(v) + 1L,
                action = function() stop("read a second time"))
  }
  x <- c(2, 3, 5)
  y <- runif(100, 0.5, 1.5)  # every order from the table
  cases <- list(
    list(quote(select_sum(x, once(2))), 31),
    list(quote(select_sum(x, once(2), n = once(2))), 6),
    list(quote(select_sum(x, once(c(1, 2)))), c(10, 31)),
    list(quote(select_sum(x, once(c(1, 2)), n = once(2))), c(5, 6)),
    list(quote(select_sum(y, once(0:100))), select_sum(y, 0:100)),
    list(quote(select_sum(x, once(2), log = TRUE)), log(31)),
    list(quote(select_sum(x, once(2), n = once(2), log = TRUE)), log(6)),
    list(quote(select_sum(x, once(c(1, 2)), log = TRUE)), log(c(10, 31))),
    list(quote(select_sum(y, once(0:100), log = TRUE)), select_sum(y, 0:100, log = TRUE))
  )
  for (case in cases) {
    expect_bits(eval(case[[1]]), case[[2]], label = deparse(case[[1]]))
  }
  # and the checks that refuse them read the same copy
  expect_error(select_sum(x, once(2.5)), "not 2.5.", fixed = TRUE, class = "calvorn_argument_error")
  expect_error(select_sum(x, once(c(1, -1))), "`k[2]` must be whole numbers", fixed = TRUE,
               class = "calvorn_argument_error")
  expect_error(select_sum(x, 1, n = once(4)), "not 4.", fixed = TRUE,
               class = "calvorn_argument_error")
  expect_error(select_sum(x, 1, n = once(NaN), log = TRUE), "not NaN.", fixed = TRUE,
               class = "calvorn_argument_error")
})

test_that("errors, restarts and interrupts from every method end the call cleanly", {
  fx <- use_misbehaving()
  set.seed(24)
  values <- runif(20000, 0.5, 1.5)
  # The call number of each method that falls inside the sum or product,
  # after its first region: a wide sum holds its row then.
  at <- c(elt = 2050, region = 2, dataptr_or_null = 3)
  actions <- list(error = function() stop("boom in a method"),
                  restart = function() invokeRestart("skip_it"),
                  interrupt = "interrupt")
  want <- list(error = list(error = "boom in a method"),
               restart = list(value = "restarted"),
               interrupt = list(value = "interrupted"))
  # Each polls at least once (after about 4M table entries or elements):
  # x holds the values recycled to 2^40 elements.
  calls <- list(
    "select_sum(x, 300, n = 20000)" = function(x) select_sum(x, 300, n = 20000),  # a heap row
    "select_sum(x, 3, n = 2e6)" = function(x) select_sum(x, 3, n = 2e6),
    "mumul(x)" = function(x) mumul(x))
  for (method in names(at)) for (action in names(actions)) for (call in names(calls)) {
    x <- fx$odd_real(values, length = 2^40, region = if (method == "elt") "none" else "exact",
                     method = method, at = at[[method]], action = actions[[action]])
    label <- sprintf("%s, %s from %s", call, action, method)
    expect_identical(outcome(function() calls[[call]](x)), want[[action]], label = label)
    expect_next_calls_exact(label)
  }
  # and in the search for the first NaN, which reads x again after the
  # sweep: 3000 elements are two regions for the sweep of order 1 (a higher
  # order reads its row's filling steps apart first), the third call the
  # search's first
  with_nan <- replace(values[1:3000], 2500, NaN)
  for (action in c("error", "restart")) {
    x <- fx$odd_real(with_nan, region = "exact", method = "region", at = 3L,
                     action = actions[[action]])
    label <- sprintf("the first NaN's search, %s from region", action)
    expect_identical(outcome(function() select_sum(x, 1)), want[[action]], label = label)
    expect_next_calls_exact(label)
  }
})

test_that("an interrupt delivered by a poll's own allocation loses no row", {
  fx <- use_misbehaving()
  # Under gctorture every allocation collects, and a collection delivers a
  # pending interrupt as it ends: so the interrupt a region reader asks for
  # leaves the sum through the next poll's allocation of its token, outside
  # any guard, with a row of 50001 slots (400 KB) taken.
  values <- runif(100001, 0.5, 1.5)
  interrupted_sum <- function() {
    x <- fx$odd_real(values, method = "region", at = 1, action = "interrupt")
    tryCatch({
      gctorture(TRUE)
      on.exit(gctorture(FALSE))
      select_sum(x, 50000)
    }, interrupt = function(e) "interrupted")
  }
  interrupted_sum()
  invisible(gc())
  heap <- fx$heap_in_use()
  for (i in 1:20) expect_identical(interrupted_sum(), "interrupted")
  invisible(gc())
  # 20 lost rows would be 8 MB
  if (!is.na(heap)) expect_lt(fx$heap_in_use() - heap, 4 * 2^20)
  expect_next_calls_exact("interrupts at a poll's allocation")
})

test_that("a time limit or an interrupt at a poll ends a long call over a lent vector", {
  fx <- use_misbehaving()
  endless <- fx$odd_real(c(1, 1), length = 2^40)
  limited <- function(call) {
    setTimeLimit(elapsed = 0.2, transient = TRUE)
    on.exit(setTimeLimit(elapsed = Inf))
    outcome(call)
  }
  expect_match(limited(function() mumul(endless))$error, "time limit")
  expect_match(limited(function() select_sum(endless, 4, n = 2^31 - 1))$error, "time limit")
  expect_bits(checked(select_sum(endless, 2, n = 10)), 45)
  expect_next_calls_exact("time limits")
})

test_that("names made anew at every call keep their stem across the scan's polls", {
  fx <- use_misbehaving()
  torture_scan <- function(x) {
    gctorture(TRUE)  # the poll's allocation collects whatever is held by nothing
    on.exit(gctorture(FALSE))
    checked(scan_varname(x))
  }
  # 60000 names of 85 bytes (small vectors in R's pages) and 3000 of 2003
  # (each its own block of the C heap): both families poll once or more.
  for (shape in list(c(60000, 82), c(3000, 2000))) {
    x <- fx$odd_names("qzv", shape[[1]], width = shape[[2]])
    expect_identical(unname(torture_scan(x)[1:2]), list("qzv", as.double(seq_len(shape[[1]]))),
                     label = sprintf("%d names of %d digits", shape[[1]], shape[[2]]))
  }
})

test_that("a long scan's own collections leave a first name made anew its stem", {
  fx <- use_misbehaving()
  # No gctorture: 300000 names of 85 bytes make enough garbage for R's own
  # full collections, which free a first name nobody holds; its slot in R's
  # pages is then soon a scribbled string of the same size, and a stem read
  # from there differs from every later name's.
  x <- fx$odd_names("qzv", 3e5, width = 82)
  expect_identical(unname(scan_varname(x)[1:2]), list("qzv", as.double(seq_len(3e5))))
})

test_that("a first name made anew is held while its stem is copied", {
  fx <- use_misbehaving()
  # A stem past R's small-vector sizes lives in its own block of the C heap.
  # When the collection that the copy's own allocation runs under gctorture
  # is a full one (one scan in a hundred or so), it frees a first name
  # held by nothing, and a copy made after it reads freed memory: the
  # valgrind and sanitizer flavours see that read.
  stem <- strrep("q", 150)
  x <- fx$odd_names(stem, 3)
  for (i in 1:100) {
    gctorture(TRUE)
    scanned <- tryCatch(scan_varname(x), finally = gctorture(FALSE))
    expect_identical(unname(scanned[1:2]), list(stem, c(1, 2, 3)), label = paste("scan", i))
  }
})

test_that("a length that changes at every asking is read once", {
  fx <- use_misbehaving()
  for (step in c(1L, -1L, 1000L)) {
    x <- fx$odd_names("x", 1000, length_step = step)
    res <- checked(scan_varname(x))
    expect_identical(res[[1]], "x", label = paste("step", step))
    # every number written, and no more than sized
    expect_identical(res[[2]], as.double(seq_along(res[[2]])), label = paste("step", step))
    expect_gte(length(res[[2]]), 990)
  }
  expect_next_calls_exact("changing lengths")
})

test_that("errors, restarts and interrupts from a character vector's methods end the scan", {
  fx <- use_misbehaving()
  cases <- list(
    list(method = "elt", at = 3, action = function() stop("no such name"),
         want = list(error = "no such name")),
    list(method = "elt", at = 3, action = function() invokeRestart("skip_it"),
         want = list(value = "restarted")),
    list(method = "dataptr_or_null", at = 1, action = function() stop("no pointer"),
         want = list(error = "no pointer")),
    # 60000 names of 85 bytes: the scan polls after 4 MB of them
    list(method = "elt", at = 10, action = "interrupt", want = list(value = "interrupted"))
  )
  for (case in cases) {
    x <- fx$odd_names("qzv", 60000, width = 82, method = case$method, at = case$at,
                      action = case$action)
    label <- paste(case$method, "at", case$at)
    expect_identical(outcome(function() scan_varname(x)), case$want, label = label)
    expect_next_calls_exact(label)
  }
})
