# A sample of equivalent.dcf's entries tried against the code: COUNT
# entries drawn with SEED, each entry's mutants (every mutant of its line
# for a "to: any") built and run as any drawn mutant is (run.R, with
# CALVORN_MUTANTS_FROM), the plain suite and the sanitized stage, and an R
# mutant the probes of probe-r.R; an entry
# holds when none of its mutants is told apart from the package. Prints each
# entry that does not, and the count of those that hold.
#
# Usage: Rscript tools/mutants/try-listed.R SEED COUNT JOBS   (after make install)
args <- commandArgs(trailingOnly = TRUE)
seed <- as.integer(args[[1]])
count <- as.integer(args[[2]])
jobs <- args[[3]]
here <- "tools/mutants"
source(file.path(here, "sites.R"))
source(file.path(here, "equivalents.R"))

listed <- read_equivalents(file.path(here, "equivalent.dcf"))
line <- entry_lines(listed)
live <- which(!is.na(line))
set.seed(seed)
picked <- live[sample.int(length(live), min(count, length(live)))]
sites <- mutants_of(sort(unique(listed[picked, "file"])))
wanted <- do.call(rbind, lapply(picked, function(e) {
  of_line <- sites[sites$file == listed[e, "file"] & sites$line == line[[e]], , drop = FALSE]
  if (listed[e, "to"] != "any") of_line <- of_line[trimws(of_line$mutated) == listed[e, "to"], , drop = FALSE]
  data.frame(entry = e, file = of_line$file, original = of_line$original,
             mutated = of_line$mutated, line = of_line$line)
}))
dir.create("build/mutants", recursive = TRUE, showWarnings = FALSE)
from <- file.path("build/mutants", sprintf("listed-sample-%d.tsv", seed))
write.table(wanted[c("file", "original", "mutated", "line")], from, sep = "\t", quote = FALSE,
            row.names = FALSE, col.names = FALSE)
status <- system2(file.path(R.home("bin"), "Rscript"), c(file.path(here, "run.R"), seed, 0, jobs),
                  env = paste0("CALVORN_MUTANTS_FROM=", from))
if (status != 0) stop("the run of the sample's mutants failed")
outcomes <- read.delim(file.path("build/mutants", paste0("seed-", seed), "outcomes.tsv"),
                       header = FALSE, quote = "", stringsAsFactors = FALSE,
                       col.names = c("file", "line", "original", "mutated", "outcome"))
found <- outcomes$outcome[match(paste(wanted$file, wanted$line, trimws(wanted$mutated)),
                                paste(outcomes$file, outcomes$line, trimws(outcomes$mutated)))]
wanted$outcome <- ifelse(is.na(found), "not run", found)
# the R mutants the suite passed meet the probes too, as they did to be listed
probe <- which(grepl("^R/", wanted$file) & wanted$outcome == "survived")
if (length(probe) > 0) {
  given <- tempfile(fileext = ".tsv")
  said <- tempfile(fileext = ".tsv")
  write.table(wanted[probe, c("file", "line", "original", "mutated")], given, sep = "\t",
              quote = FALSE, row.names = FALSE, col.names = FALSE)
  lib <- ".lib"  # the pristine package, as make install leaves it
  if (system2(file.path(R.home("bin"), "Rscript"), c(file.path(here, "probe-r.R"), lib, given, said)) != 0)
    stop("the probes did not run")
  verdicts <- read.delim(said, header = FALSE, quote = "", stringsAsFactors = FALSE)[[5]]
  wanted$outcome[probe] <- ifelse(verdicts == "same", "survived", paste("probes:", verdicts))
}
told <- tapply(wanted$outcome != "survived", wanted$entry, any)
for (e in as.integer(names(told)[told])) {
  of <- wanted[wanted$entry == e, , drop = FALSE]
  cat(sprintf("%s:%d  %s\n", listed[e, "file"], line[[e]], listed[e, "from"]))
  cat(sprintf("    -> %s: %s\n", trimws(of$mutated), of$outcome), sep = "")
}
cat(sprintf("entries of equivalent.dcf tried (seed %d): %d; every mutant unchanged in %d, told apart in %d\n",
            seed, length(told), sum(!told), sum(told)))
