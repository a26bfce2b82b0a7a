# The mutation run's sanitized stages, for a C++ mutant that the plain suite
# passed: a read or write out of bounds, or undefined behaviour, that happens
# to give the right value there is found here.
#
# - A mutant of the sum's kernel (a source of the kernel check, or a header
#   one of them includes) meets the kernel check built with clang's
#   AddressSanitizer and UndefinedBehaviorSanitizer, the portable lanes
#   beside the processor's own, over sums of up to 700 elements
#   (--compare-only --short: every lane type's first bands, ramps, lags and
#   handoffs; the plain check before it compared the long sums).
# - Any other C++ mutant (the scanner, the region readers, the entry points)
#   meets the suite's files that call it, against the package built with
#   both sanitizers (tools/makevars/sanitize.mk). Only a sanitizer's report
#   kills here: what the tests say of values was heard in the plain stage.
#
# Each job keeps the pristine sanitized objects of both, made once, and
# rebuilds only what a mutant touches.

asan_flags <- "-std=gnu++14 -O1 -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -DCALVORN_PORTABLE_LANES -Wno-psabi"
asan_runtime <- system2("clang++", "-print-file-name=libclang_rt.asan-x86_64.so", stdout = TRUE)
# the suite's files run against the sanitized package (not the kernel check,
# which has its own stage, nor the interrupts' child processes)
sanitized_suite <- c("scan-varname", "read-in-place", "lent-objects", "select-sum", "mumul",
                     "library", "log-sums")
sanitizer_said <- "ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer|SUMMARY: UndefinedBehaviorSanitizer"

kernel_units <- function(pkg) {
  helper <- parse(file.path(pkg, "tests", "testthat", "helper-kernel.R"), keep.source = FALSE)
  found <- new.env()
  for (e in helper)
    if (is.call(e) && identical(e[[1]], as.name("<-")) &&
        identical(e[[2]], as.name("kernel_check_sources"))) eval(e, found)
  sub(paste0("^", normalizePath(pkg), "/"), "", normalizePath(found$kernel_check_sources(pkg)))
}

# Which of the kernel check's units include the file (itself among them).
kernel_units_of <- function(file, units) {
  units[vapply(units, function(u) u == file || file %in% include_closure(u), NA)]
}

# Every header a unit includes, through the local includes (includes_of(),
# run.R), each once.
include_closure <- function(unit) {
  seen <- character()
  todo <- includes_of(unit)
  while (length(todo) > 0) {
    h <- todo[[1]]
    todo <- todo[-1]
    if (h %in% seen) next
    seen <- c(seen, h)
    todo <- c(todo, includes_of(h))
  }
  seen
}

object_name <- function(unit) paste0(gsub("/", "_", sub("\\.cpp$", "", unit)), ".o")

compile_units <- function(pkg, units, out, log) {
  for (u in units) {
    command <- paste("clang++", asan_flags, "-I", shQuote(file.path(pkg, "src")), "-c",
                     shQuote(file.path(pkg, u)), "-o", shQuote(file.path(out, object_name(u))))
    if (run("sh", c("-c", shQuote(command)), 600, log) != 0) return(FALSE)
  }
  TRUE
}

# A job's sanitized builds: the kernel check's objects and the package.
prepare_sanitized <- function(dir) {
  pkg <- file.path(dir, "pkg-asan")
  units <- kernel_units(pkg)
  kernel <- file.path(dir, "asan-kernel")
  dir.create(file.path(kernel, "pristine"), recursive = TRUE)
  if (!compile_units(pkg, units, file.path(kernel, "pristine"), file.path(kernel, "build.log")))
    stop("the sanitized kernel check does not build; see ", file.path(kernel, "build.log"))
  dir.create(file.path(dir, "lib-asan"))
  log <- file.path(dir, "install-asan.log")
  if (run(r_bin, c("CMD", "INSTALL", "--no-test-load", "--no-multiarch", "-l",
                   file.path(dir, "lib-asan"), pkg), 900, log,
          env = paste0("R_MAKEVARS_USER=", file.path(root, "tools", "makevars", "sanitize.mk"))) != 0)
    stop("the sanitized package does not install; see ", log)
  objects <- list.files(file.path(pkg, "src"), pattern = "\\.(o|so)$", recursive = TRUE)
  for (o in objects) {
    dir.create(file.path(dir, "pristine-asan", dirname(o)), recursive = TRUE, showWarnings = FALSE)
    file.copy(file.path(pkg, "src", o), file.path(dir, "pristine-asan", o), copy.date = TRUE)
  }
  invisible(units)
}

# "survived", or what told the mutant (already written into the job's
# pkg-asan copy by the caller); the log gets the stage's output.
sanitized_stage <- function(dir, m, log) {
  pkg <- file.path(dir, "pkg-asan")
  units <- kernel_units(pkg)
  touched <- kernel_units_of(m$file, units)
  if (length(touched) > 0) {
    kernel <- file.path(dir, "asan-kernel")
    mutant <- file.path(kernel, "mutant")
    unlink(mutant, recursive = TRUE)
    dir.create(mutant)
    if (!compile_units(pkg, touched, mutant, log)) return("unbuilt")
    objects <- ifelse(units %in% touched, file.path(mutant, object_name(units)),
                      file.path(kernel, "pristine", object_name(units)))
    binary <- file.path(mutant, "check")
    if (run("sh", c("-c", shQuote(paste("clang++ -fsanitize=address,undefined",
                                        paste(shQuote(objects), collapse = " "), "-o",
                                        shQuote(binary)))), 300, log) != 0) return("unbuilt")
    status <- run(binary, c("--compare-only", "--short"), 300, log,
                  env = "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    return(if (status == 0) "survived" else if (status == 137) "timed out" else
      "killed by the sanitized kernel check")
  }
  if (!grepl("\\.(cpp|h)$", m$file)) return("survived")
  if (grepl("\\.h$", m$file)) unlink(file.path(pkg, objects_of_header(m$file)))
  if (run(r_bin, c("CMD", "INSTALL", "--no-test-load", "--no-multiarch", "-l",
                   file.path(dir, "lib-asan"), pkg), 600, log,
          env = paste0("R_MAKEVARS_USER=", file.path(root, "tools", "makevars", "sanitize.mk"))) != 0)
    return("unbuilt")
  owd <- setwd(pkg)
  on.exit(setwd(owd))
  scratch <- file.path(dir, "tmp")
  status <- run(rscript, c(file.path(root, here, "sanitized-tests.R"), file.path(dir, "lib-asan"),
                           sanitized_suite), 900, log,
                env = c(paste0("LD_PRELOAD=", asan_runtime), "ASAN_OPTIONS=detect_leaks=0:exitcode=86",
                        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=86",
                        "CALVORN_EMULATED=1", paste0("TMPDIR=", scratch),
                        paste0("CALVORN_MISBEHAVING_LIB=", file.path(dir, "fixture-lib"))))
  said <- any(grepl(sanitizer_said, readLines(log, warn = FALSE)))
  if (said || status != 0) "killed by the sanitized suite" else "survived"
}

# Puts the sanitized copy's file and objects back as they were.
restore_sanitized <- function(dir, m, original, stamp) {
  path <- file.path(dir, "pkg-asan", m$file)
  writeLines(original, path)
  Sys.setFileTime(path, stamp)
  saved <- list.files(file.path(dir, "pristine-asan"), recursive = TRUE)
  file.copy(file.path(dir, "pristine-asan", saved), file.path(dir, "pkg-asan", "src", saved),
            overwrite = TRUE, copy.date = TRUE)
}
