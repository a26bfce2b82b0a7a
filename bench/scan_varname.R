# scan_varname() against what an R user writes today, on 1e6 names
# "beta1" .. "beta1000000", and against the floor of merely reading the bytes.
source("bench/common.R")
options(width = 120)

floor_dir <- file.path(tempdir(), "floor")
dir.create(floor_dir)
file.copy("bench/floor.c", floor_dir)
so <- file.path(floor_dir, paste0("floor", .Platform$dynlib.ext))
system2(file.path(R.home("bin"), "R"), c("CMD", "SHLIB", "-o", shQuote(so),
        shQuote(file.path(floor_dir, "floor.c"))), stdout = FALSE)
dll <- dyn.load(so)
read_every_byte <- getNativeSymbolInfo("read_every_byte", dll)

names <- paste0("beta", seq_len(1e6))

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
stopifnot(identical(scan_varname(names), base_r(names)),
          identical(scan_varname(names), stringi_way(names)))

marks <- bench::mark(
  scan_varname = scan_varname(names),
  base_r = base_r(names),
  stringi = stringi_way(names),
  floor = .Call(read_every_byte, names),
  check = FALSE, min_iterations = 5, filter_gc = FALSE
)
t <- stats::setNames(fastest(marks), as.character(marks$expression))
print(marks[, c("expression", "min", "median", "mem_alloc")])
goal("speed-up over the base-R pipeline", t[["base_r"]] / t[["scan_varname"]], 30,
     higher_is_better = TRUE)
goal("speed-up over stringi's regexes", t[["stringi"]] / t[["scan_varname"]], 25,
     higher_is_better = TRUE)
goal("time over the byte-reading floor", t[["scan_varname"]] / t[["floor"]], 2)
goal("memory beyond the 8 L byte result",
     as.numeric(marks$mem_alloc[1]) - 8 * length(names), 1024, "bytes")

bad <- names
bad[10] <- "beta10x"
tb <- bench::mark(scan_varname(bad), min_iterations = 20, filter_gc = FALSE)
goal("family failing at name 10: time over the floor",
     fastest(tb) / t[["floor"]], 0.5)

print_goals("scan_varname")
