# A mutation run: mutants derived from src/ and R/ (sites.R), each built and
# put to the test suite, several at once; prints every survivor as file:line
# with its change, and ends with the share of the counted mutants killed.
#
# Usage: Rscript tools/mutants/run.R SEED COUNT JOBS
#   COUNT  mutants to count, drawn with SEED from every site; 0 for every site
#   JOBS   mutants built and tested at once (each in a copy of the sources)
#
# Each job has its own copy of the package in build/mutants/seed-S/job-N, built and
# installed once. A mutant changes one line there: R CMD INSTALL rebuilds only
# the objects it touches (a header's dependants are removed first), and the
# pristine objects are put back afterwards, dates and all, so the next mutant
# starts from the pristine build. The suite then runs until its first failure
# (until-failure.R), with the kernel check's comparisons first for a mutant
# of the sum's kernel; a run that fails, crashes or takes more than three
# times the pristine suite's time kills the mutant. A C++ mutant the plain
# suite passes then meets the sanitizers (sanitized.R). A mutant that does
# not build is drawn again, and so is one whose objects are the pristine
# build's (not run here: counted apart) and one listed in equivalent.dcf (a
# change of nothing, shown by a run; equivalents.R holds the list to its
# rules), so COUNT mutants are counted in the end.
args <- commandArgs(trailingOnly = TRUE)
seed <- as.integer(args[[1]])
count <- as.integer(args[[2]])
jobs <- max(1L, as.integer(args[[3]]))
here <- "tools/mutants"
source(file.path(here, "sites.R"))

# The suite's files, quickest to kill first; the kernel check first for the
# kernel's mutants. Files missing here run last, so a new one is not left out.
suite_order <- c("mumul", "scan-varname", "library", "select-sum", "read-in-place",
                 "sum-kernel", "interrupt", "lent-objects")
kernel_files <- "^src/(sum/|rounded\\.h|visibility\\.h)"
portable_files <- "^src/sum/bands/(portable_lanes\\.h|band_portable_)"
all_files <- sub("^test-(.*)\\.R$", "\\1", list.files("tests/testthat", pattern = "^test-.*\\.R$"))
suite_order <- c(intersect(suite_order, all_files), setdiff(all_files, suite_order))

source(file.path(here, "equivalents.R"))
source(file.path(here, "sanitized.R"))

sites <- mutants_of(mutated_sources())
listed <- read_equivalents(file.path(here, "equivalent.dcf"))
equivalent <- listed_equivalent(sites, listed, read_shown(file.path(here, "shown.tsv")))
cat(sprintf("%d mutants at %d lines of %d files; %d listed as equivalent\n", nrow(sites),
            nrow(unique(sites[c("file", "line")])), length(unique(sites$file)), sum(equivalent)))
pool <- sites[!equivalent, , drop = FALSE]
set.seed(seed)
pool <- pool[if (count > 0) sample(nrow(pool)) else seq_len(nrow(pool)), , drop = FALSE]
# CALVORN_MUTANTS_FROM names a file of mutants to run again (tab-separated:
# file, line as it reads, line as mutated; a fourth column, the line's
# number, where given, picks that line alone), such as an earlier run's
# survivors or the mutants an entry of equivalent.dcf covers, matched by
# their text: every site of that text, listed as equivalent or not; COUNT
# is then ignored.
again <- Sys.getenv("CALVORN_MUTANTS_FROM")
if (nzchar(again)) {
  wanted <- read.delim(again, header = FALSE, quote = "", stringsAsFactors = FALSE)
  names(wanted)[1:3] <- c("file", "original", "mutated")
  keys <- function(d) text_key(d$file, d$original, d$mutated)
  pool <- sites[keys(sites) %in% keys(wanted), , drop = FALSE]
  if (ncol(wanted) >= 4) {
    numbered <- paste(keys(wanted), wanted[[4]])
    pool <- pool[paste(keys(pool), pool$line) %in% numbered, , drop = FALSE]
  }
  pool <- pool[order(match(keys(pool), keys(wanted))), , drop = FALSE]  # in the file's order
  count <- nrow(pool)
  cat(sprintf("running again %d mutants at the sites of the %d listed\n", count, nrow(wanted)))
}
if (count <= 0 || count > nrow(pool)) count <- nrow(pool)
# no more jobs than mutants to run
jobs <- max(1L, min(jobs, nrow(pool)))

root <- normalizePath(".")

# The headers each object depends on, through the local includes.
includes_of <- function(file) {
  lines <- readLines(file, warn = FALSE)
  found <- sub('^#include "([^"]+)".*$', "\\1", grep('^#include "', lines, value = TRUE))
  candidates <- c(file.path(dirname(file), found), file.path("src", found))
  found <- normalizePath(candidates[file.exists(candidates)])
  unique(substring(found, nchar(root) + 2L))  # relative to the package's root
}
dependants <- local({
  cpps <- list.files("src", pattern = "\\.cpp$", recursive = TRUE, full.names = TRUE)
  # every header each one includes, through the local includes (sanitized.R)
  closure <- lapply(cpps, include_closure)
  names(closure) <- cpps
  closure
})
objects_of_header <- function(header) {
  cpps <- names(dependants)[vapply(dependants, function(d) header %in% d, NA)]
  sub("\\.cpp$", ".o", cpps)
}

run <- function(command, args, timeout, log, env = character()) {
  status <- suppressWarnings(system2("timeout", c("-s", "KILL", timeout, command, args),
                                     stdout = log, stderr = log, env = env))
  if (is.null(status)) 0L else status
}

r_bin <- file.path(R.home("bin"), "R")
rscript <- file.path(R.home("bin"), "Rscript")
dir.create("build/mutants", recursive = TRUE, showWarnings = FALSE)

# A job's copy of the package, built and installed, its objects saved.
prepare_job <- function(j) {
  dir <- file.path(root, "build", "mutants", paste0("seed-", seed), paste0("job-", j))
  unlink(dir, recursive = TRUE)
  dir.create(file.path(dir, "lib"), recursive = TRUE)
  # the working tree as it is, without its objects
  # (the Makefile too: the suite's kernel check reads its list of sources)
  files <- c("DESCRIPTION", "NAMESPACE", "Makefile", "build/vignette.rds",
             list.files(c("R", "src", "man", "demo", "inst", "tests", "vignettes", "bench"),
                        recursive = TRUE, full.names = TRUE))
  files <- files[file.exists(files) & !grepl("\\.(o|so|dll)$", files)]
  # and the kernel check's remembered passes (by the hash of the sources), so
  # that the pristine suites, and the mutants outside the kernel, do not all
  # build it again at once
  files <- c(files, list.files("build/kernel-check", pattern = "\\.passed$", full.names = TRUE))
  for (f in files) {
    dir.create(file.path(dir, "pkg", dirname(f)), recursive = TRUE, showWarnings = FALSE)
    file.copy(f, file.path(dir, "pkg", f), copy.date = TRUE)
  }
  # the sanitized stages' copy, before any object is made in the first
  for (f in files) {
    dir.create(file.path(dir, "pkg-asan", dirname(f)), recursive = TRUE, showWarnings = FALSE)
    file.copy(f, file.path(dir, "pkg-asan", f), copy.date = TRUE)
  }
  log <- file.path(dir, "install.log")
  if (run(r_bin, c("CMD", "INSTALL", "--no-test-load", "--no-multiarch", "-l",
                   file.path(dir, "lib"), file.path(dir, "pkg")), 600, log) != 0) {
    stop("job ", j, ": the pristine package does not install; see ", log)
  }
  # the tests' fixture package, built once for every mutant's run
  dir.create(file.path(dir, "fixture-lib"))
  if (run(r_bin, c("CMD", "INSTALL", "--no-test-load", "-l", file.path(dir, "fixture-lib"),
                   file.path(dir, "pkg", "tests", "testthat", "fixtures", "misbehaving")),
          600, file.path(dir, "fixture.log")) != 0) {
    stop("job ", j, ": the tests' fixture package does not install; see ",
         file.path(dir, "fixture.log"))
  }
  objects <- list.files(file.path(dir, "pkg", "src"), pattern = "\\.(o|so)$", recursive = TRUE)
  for (o in objects) {
    dir.create(file.path(dir, "pristine", dirname(o)), recursive = TRUE, showWarnings = FALSE)
    file.copy(file.path(dir, "pkg", "src", o), file.path(dir, "pristine", o), copy.date = TRUE)
  }
  prepare_sanitized(dir)
  dir
}

# Whether a mutant's rebuilt objects hold the pristine code (debugging
# information aside, which names columns): the mutated line is then not
# compiled here (another processor's or system's branch) or compiles to the
# same code, and the mutant cannot be told apart on this machine by any run.
same_objects <- function(dir, objects) {
  stripped <- function(o) {
    out <- tempfile(fileext = ".o")
    on.exit(unlink(out))
    if (!file.exists(o) || system2("strip", c("--strip-debug", "-o", shQuote(out), shQuote(o)),
                                  stdout = FALSE, stderr = FALSE) != 0) return(NA_character_)
    unname(tools::md5sum(out))
  }
  relative <- sub("^src/", "", objects)
  now <- vapply(file.path(dir, "pkg", "src", relative), stripped, "")
  then <- vapply(file.path(dir, "pristine", relative), stripped, "")
  length(objects) > 0 && !anyNA(now) && all(now == then)
}

suite <- function(dir, first_kernel, timeout, log) {
  order <- if (first_kernel) c("sum-kernel", setdiff(suite_order, "sum-kernel")) else suite_order
  owd <- setwd(file.path(dir, "pkg"))
  on.exit(setwd(owd))
  # The suite's temporary files in a folder of the job's own: the kernel
  # check runs from there in the background, and a mutant's check that
  # never ends outlives the suite that stopped at its first failure, so
  # whatever still runs from that folder is stopped after each run.
  scratch <- file.path(dir, "tmp")
  dir.create(scratch, showWarnings = FALSE)
  on.exit({
    system2("pkill", c("-9", "-f", shQuote(scratch)), stdout = FALSE, stderr = FALSE)
    unlink(file.path(scratch, "*"), recursive = TRUE)
  }, add = TRUE)
  run(rscript, c(file.path(root, here, "until-failure.R"), file.path(dir, "lib"), order),
      timeout, log, env = c(paste0("CALVORN_MISBEHAVING_LIB=", file.path(dir, "fixture-lib")),
                            paste0("TMPDIR=", scratch)))
}

# One mutant in a job's copy: "killed", "timed out", "survived", "unbuilt" or "unrun".
try_mutant <- function(dir, m, timeout) {
  path <- file.path(dir, "pkg", m$file)
  original <- readLines(path, warn = FALSE)
  stamp <- file.mtime(path)
  on.exit({
    writeLines(original, path)
    Sys.setFileTime(path, stamp)
    saved <- list.files(file.path(dir, "pristine"), recursive = TRUE)
    file.copy(file.path(dir, "pristine", saved), file.path(dir, "pkg", "src", saved),
              overwrite = TRUE, copy.date = TRUE)
  })
  mutated <- original
  mutated[[m$line]] <- m$mutated
  writeLines(mutated, path)
  objects <- if (grepl("\\.h$", m$file)) objects_of_header(m$file) else
    if (grepl("\\.cpp$", m$file)) sub("\\.cpp$", ".o", m$file) else character()
  if (grepl("\\.h$", m$file)) {
    unlink(file.path(dir, "pkg", objects))
  }
  log <- file.path(dir, "mutant.log")
  if (run(r_bin, c("CMD", "INSTALL", "--no-test-load", "--no-multiarch", "-l",
                   file.path(dir, "lib"), file.path(dir, "pkg")), 600, log) != 0) {
    return("unbuilt")
  }
  # the portable lanes are built by the kernel check alone: a mutant of them
  # that does not compile is unbuilt, not killed by the check's build
  if (grepl(portable_files, m$file)) {
    cxx <- system2(r_bin, c("CMD", "config", "CXX"), stdout = TRUE)
    portable <- file.path(dir, "pkg", "src", "sum", "bands",
                          c("band_portable_quads.cpp", "band_portable_octets.cpp"))
    for (source in portable)
      if (run("sh", c("-c", shQuote(paste(cxx, "-fsyntax-only -DCALVORN_PORTABLE_LANES",
                                          "-Wno-psabi -I", shQuote(file.path(dir, "pkg", "src")),
                                          shQuote(source)))), 300, log) != 0)
        return("unbuilt")
  }
  # the same code as the pristine build's: not run here, counted apart (the
  # portable lanes compile to nothing in the library and are run by the
  # kernel check, which builds them)
  if (!grepl(portable_files, m$file) && same_objects(dir, objects)) return("unrun")
  # a kernel mutant's run builds the kernel check first, which the pristine
  # suites, finding its pass remembered, did not
  kernel <- grepl(kernel_files, m$file)
  status <- suite(dir, kernel, timeout + if (kernel) kernel_build_allowance else 0, log)
  # 137: timeout(1) had to kill the run
  if (status != 0) return(if (status == 137) "timed out" else "killed")
  if (!grepl("\\.(cpp|h)$", m$file)) return("survived")
  # what the plain suite passed meets the sanitizers
  sanitized_path <- file.path(dir, "pkg-asan", m$file)
  sanitized_stamp <- file.mtime(sanitized_path)
  on.exit(restore_sanitized(dir, m, original, sanitized_stamp), add = TRUE)
  writeLines(mutated, sanitized_path)
  cat("\nsanitized stage:\n", file = log, append = TRUE)
  told <- sanitized_stage(dir, m, log)
  # (clang refusing what gcc took: drawn again, as any mutant that does not build)
  if (startsWith(told, "killed")) cat("killed by ", told, "\n", sep = "", file = log, append = TRUE)
  if (startsWith(told, "killed")) "killed" else told
}

started <- Sys.time()
cat(sprintf("preparing %d copies of the package\n", jobs))
dirs <- parallel::mclapply(seq_len(jobs), prepare_job, mc.cores = jobs)
if (any(vapply(dirs, inherits, NA, "try-error"))) stop(dirs[[which(vapply(dirs, inherits, NA, "try-error"))[1]]])
dirs <- unlist(dirs)
# The suite's kernel check skips where it does not find its sources: in a
# job's copy that would let every mutant of the kernel meet no check at all.
local({
  helper <- parse(file.path("tests", "testthat", "helper-kernel.R"), keep.source = FALSE)
  found <- new.env()
  for (e in helper)
    if (is.call(e) && identical(e[[1]], as.name("<-")) &&
        identical(e[[2]], as.name("kernel_check_sources"))) eval(e, found)
  sources <- found$kernel_check_sources(file.path(dirs[[1]], "pkg"))
  if (length(sources) < 2 || !all(file.exists(sources)))
    stop("a job's copy lacks the kernel check's sources: ", paste(sources, collapse = " "))
})
# The pristine suite in every job at once, the load the mutants' runs share:
# a limit taken from one suite on an idle machine would stop survivors
# whose whole suite merely ran slower beside the others, and count them killed.
pristine_seconds <- unlist(parallel::mclapply(dirs, function(dir) {
  began <- Sys.time()
  status <- suite(dir, FALSE, 3600, file.path(dir, "pristine.log"))
  if (status != 0) return(NA_real_)
  as.numeric(difftime(Sys.time(), began, units = "secs"))
}, mc.cores = jobs))
if (anyNA(pristine_seconds)) {
  stop("the pristine package fails its suite; see ",
       file.path(dirs[[which(is.na(pristine_seconds))[1]]], "pristine.log"))
}
timeout <- ceiling(max(60, 3 * max(pristine_seconds)))
kernel_build_allowance <- 300
cat(sprintf("pristine suite: %.0f s (the slowest of %d at once); a mutant's run is stopped after %d s\n",
            max(pristine_seconds), jobs, timeout))

# The jobs take the pool's mutants in its drawn order, each the next one
# nobody has claimed (a claim is a directory, made atomically), until COUNT
# are counted or running: so the sample is the first COUNT of the draw that
# build (a few more where jobs claim at the same moment), whichever job runs
# which, and a job that meets a slow mutant holds up no share of its own.
# CALVORN_MUTANTS_MINUTES: no mutant is begun after that many minutes of
# the run (a long list run again in the time there is; what was begun ends)
minutes_allowed <- as.numeric(Sys.getenv("CALVORN_MUTANTS_MINUTES", "Inf"))
stop_claiming <- started + minutes_allowed * 60
claims <- file.path(dirname(dirs[[1]]), "claims")
unlink(claims, recursive = TRUE)
dir.create(claims)
taken_so_far <- function() {
  claimed <- list.files(claims)
  outcomes <- file.path(claims, claimed, "outcome")
  done <- file.exists(outcomes)
  sum(!done) + sum(!(vapply(outcomes[done], readLines, "", warn = FALSE) %in% c("unbuilt", "unrun")))
}
results <- parallel::mclapply(seq_len(jobs), function(j) {
  mine <- pool[0, , drop = FALSE]
  outcome <- character()
  progress <- file.path(dirs[[j]], "progress.tsv")
  for (at in seq_len(nrow(pool))) {
    if (Sys.time() > stop_claiming) break
    if (dir.exists(file.path(claims, at))) next
    if (taken_so_far() >= count) break
    if (!dir.create(file.path(claims, at), showWarnings = FALSE)) next
    mine <- rbind(mine, pool[at, , drop = FALSE])
    i <- nrow(mine)
    began <- Sys.time()
    result <- try_mutant(dirs[[j]], mine[i, ], timeout)
    outcome[[i]] <- result
    writeLines(result, file.path(claims, at, "outcome"))
    # the test that told it, as until-failure.R names it
    told <- grep("^killed by ", readLines(file.path(dirs[[j]], "mutant.log"), warn = FALSE),
                 value = TRUE)
    cat(result, round(as.numeric(difftime(Sys.time(), began, units = "secs"))), mine$file[[i]],
        mine$line[[i]], mine$mutated[[i]], sub("^killed by ", "", c(told, "")[[1]]),
        mine$original[[i]], sep = "\t",
        file = progress, append = TRUE)
    cat("\n", file = progress, append = TRUE)
  }
  cbind(mine[seq_along(outcome), , drop = FALSE], outcome = outcome)
}, mc.cores = jobs, mc.preschedule = FALSE)
failed_jobs <- vapply(results, inherits, NA, "try-error")
if (any(failed_jobs)) stop(results[[which(failed_jobs)[1]]])
results <- do.call(rbind, results)

# every mutant tried, for a later look (the list's record is made from these)
write.table(results[c("file", "line", "original", "mutated", "outcome")],
            file.path(dirname(dirs[[1]]), "outcomes.tsv"), sep = "\t", quote = FALSE,
            row.names = FALSE, col.names = FALSE)
# Each mutant of a kind under its heading: file:line, the line, its mutation.
list_mutants <- function(heading, mutants) {
  if (nrow(mutants) == 0) return(invisible())
  cat(heading, "\n", sep = "")
  cat(sprintf("%s:%d  %s\n    -> %s\n", mutants$file, mutants$line, trimws(mutants$original),
              trimws(mutants$mutated)), sep = "")
}
unrun <- results[results$outcome == "unrun", , drop = FALSE]
list_mutants(paste("not run here (the objects are the pristine build's: code built only elsewhere,",
                   "or the same code), counted apart:"), unrun)
counted <- results[!(results$outcome %in% c("unbuilt", "unrun")), , drop = FALSE]
survivors <- counted[counted$outcome == "survived", , drop = FALSE]
survivors <- survivors[order(survivors$file, survivors$line), , drop = FALSE]
list_mutants("survivors:", survivors)
timed_out <- counted[counted$outcome == "timed out", , drop = FALSE]
list_mutants("stopped at the time limit (counted as killed: a mutant that hangs is found):",
             timed_out)
killed <- sum(counted$outcome %in% c("killed", "timed out"))
minutes <- as.numeric(difftime(Sys.time(), started, units = "mins"))
cat(sprintf("%d did not build and %d were not run here, each drawn again; %d stopped at the time limit; %.0f minutes with %d jobs\n",
            sum(results$outcome == "unbuilt"), nrow(unrun), nrow(timed_out), minutes, jobs))
cat(sprintf("mutants killed: %d of %d counted (seed %d): %.1f %%\n", killed, nrow(counted),
            seed, 100 * killed / max(1, nrow(counted))))
