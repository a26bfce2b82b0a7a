# scan_varname() against what an R user writes today, on 1e6 names
# "beta1" .. "beta1000000", in order and shuffled, and against the floor of
# merely reading every name's bytes.
source("bench/common.R")
options(width = 120)

floor_dir <- file.path(tempdir(), "floor")
dir.create(floor_dir)
invisible(file.copy("bench/floor.c", floor_dir))
so <- file.path(floor_dir, paste0("floor", .Platform$dynlib.ext))
system2(file.path(R.home("bin"), "R"), c("CMD", "SHLIB", "-o", shQuote(so),
        shQuote(file.path(floor_dir, "floor.c"))), stdout = FALSE)
dll <- dyn.load(so)
read_every_byte <- getNativeSymbolInfo("read_every_byte", dll)

names <- paste0("beta", seq_len(1e6))
set.seed(5)
shuffled <- sample(names)

base_r <- function(x) {
  stems <- sub("[0-9].*$", "", x)
  if (!all(stems == stems[1])) return(list("variable name is different", NA_real_))
  list(stems[1], as.numeric(sub("^[^0-9]*", "", x)))
}
stringi_way <- function(x) {
  stems <- stringi::stri_replace_first_regex(x, "[0-9].*$", "")
  if (!all(stems == stems[1])) return(list("variable name is different", NA_real_))
  list(stems[1], as.numeric(stringi::stri_extract_first_regex(x, "[0-9.]+$")))
}
stem_and_numbers <- function(x) unname(scan_varname(x)[1:2])
stopifnot(identical(stem_and_numbers(names), base_r(names)),
          identical(stem_and_numbers(names), stringi_way(names)),
          identical(stem_and_numbers(shuffled), base_r(shuffled)))

t <- timings(
  scan_varname = scan_varname(names),
  shuffled = scan_varname(shuffled),
  base_r = base_r(names),
  stringi = stringi_way(names),
  floor = .Call(read_every_byte, names),
  min_iterations = 20
)
print_timings(t)
med <- stats::setNames(t$median, t$what)
goal("speed-up over the base-R pipeline", med[["base_r"]] / med[["scan_varname"]], 40,
     higher_is_better = TRUE)
goal("speed-up over stringi's regexes", med[["stringi"]] / med[["scan_varname"]], 30,
     higher_is_better = TRUE)
goal("time over the byte-reading floor", med[["scan_varname"]] / med[["floor"]], 1.3)
goal("shuffled names: time over the same names in order",
     med[["shuffled"]] / med[["scan_varname"]], 2.5)
goal("memory beyond the 8 L byte result", t["scan_varname", "mem_alloc"] - 8 * length(names),
     1024, "bytes")

bad <- names
bad[10] <- "beta10x"
tb <- timings(failing = scan_varname(bad), min_iterations = 20)
goal("family failing at name 10: time over the floor", tb$median / med[["floor"]], 0.5)

print_goals("scan_varname")
