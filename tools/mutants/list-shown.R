# Writes equivalent.dcf's entries for the mutants a run of listed mutants
# found unchanged, and that run's record (shown.tsv).
#
# Usage: Rscript tools/mutants/list-shown.R OUTCOMES REASONS RUN [PROBES]
#   OUTCOMES  a run's outcomes.tsv (build/mutants/seed-S/outcomes.tsv), made
#             with CALVORN_MUTANTS_FROM over the mutants to be listed
#   REASONS   tab-separated: file, line as it reads, line as mutated, why
#             (the reason each mutant was put forward with)
#   RUN       how to name the run in each entry's `shown`
#   PROBES    probe-r.R's verdicts on the R mutants that survived: one that
#             answers any probe otherwise is no entry, whatever the suite said
# Appends to tools/mutants/equivalent.dcf an entry for each mutant that
# survived every stage (the plain suite, and the sanitized stage for C++),
# one site each (`near` or `at` where the line's text is at several lines),
# and to tools/mutants/shown.tsv a line for every mutant the run tried.
# Mutants the run killed are printed: they change something.
args <- commandArgs(trailingOnly = TRUE)
here <- "tools/mutants"
source(file.path(here, "sites.R"))
source(file.path(here, "sanitized.R"))
includes_of <- function(file) {
  lines <- readLines(file, warn = FALSE)
  found <- sub('^#include "([^"]+)".*$', "\\1", grep('^#include "', lines, value = TRUE))
  candidates <- c(file.path(dirname(file), found), file.path("src", found))
  found <- normalizePath(candidates[file.exists(candidates)])
  unique(substring(found, nchar(normalizePath(".")) + 2L))
}
outcomes <- read.delim(args[[1]], header = FALSE, quote = "", stringsAsFactors = FALSE,
                       col.names = c("file", "line", "original", "mutated", "outcome"))
reasons <- read.delim(args[[2]], header = FALSE, quote = "", stringsAsFactors = FALSE,
                      col.names = c("file", "original", "mutated", "why"))
run_name <- args[[3]]
key <- function(d) paste(d$file, trimws(d$original), trimws(d$mutated), sep = "\r")
units <- kernel_units(".")

# The fields that name the site of a line among the lines of its file.
site_fields <- function(file, line) {
  text <- trimws(readLines(file, warn = FALSE))
  same <- which(text == text[[line]])
  if (length(same) == 1L) return(character())
  above <- c("", text)[same]
  below <- c(text, "")[same + 1L]
  if (sum(above == above[same == line]) == 1L && nzchar(above[same == line]))
    return(c(near = above[same == line]))
  if (sum(below == below[same == line]) == 1L && nzchar(below[same == line]))
    return(c(near = below[same == line]))
  c(at = as.character(which(same == line)))
}

how_shown <- function(file) {
  stages <- if (!grepl("\\.(cpp|h)$", file)) "the suite, and the probes of the R functions (probe-r.R)" else
    if (length(kernel_units_of(file, units)) > 0)
      "the suite with the kernel check at R's flags, and the kernel check under ASan and UBSan with the portable lanes" else
      "the suite, and its native code's files against the build with ASan and UBSan"
  paste0(stages, " (", run_name, ")")
}

r_mutant <- grepl("^R/", outcomes$file)
if (length(args) >= 4) {
  probed <- read.delim(args[[4]], header = FALSE, quote = "", stringsAsFactors = FALSE,
                       col.names = c("file", "line", "original", "mutated", "verdict"))
  verdict <- probed$verdict[match(paste(outcomes$file, outcomes$line, trimws(outcomes$mutated)),
                                  paste(probed$file, probed$line, trimws(probed$mutated)))]
  told <- r_mutant & outcomes$outcome == "survived" & !is.na(verdict) & verdict != "same"
  outcomes$outcome[told] <- paste("the suite passed it; the probes:", verdict[told])
  unprobed <- r_mutant & outcomes$outcome == "survived" & is.na(verdict)
  outcomes$outcome[unprobed] <- "the suite passed it; not probed"
}
kept <- outcomes[outcomes$outcome == "survived", , drop = FALSE]
kept$why <- reasons$why[match(key(kept), key(reasons))]
entries <- character()
for (i in seq_len(nrow(kept))) {
  fields <- c(file = kept$file[[i]], from = trimws(kept$original[[i]]),
              site_fields(kept$file[[i]], kept$line[[i]]), to = trimws(kept$mutated[[i]]),
              why = gsub("\\s+", " ", kept$why[[i]]), shown = how_shown(kept$file[[i]]))
  entries <- c(entries, paste0(names(fields), ": ", fields), "")
}
cat(entries, file = file.path(here, "equivalent.dcf"), sep = "\n", append = TRUE)
record <- data.frame(file = outcomes$file, original = trimws(outcomes$original),
                     mutated = trimws(outcomes$mutated),
                     verdict = ifelse(outcomes$outcome == "survived", "unchanged", outcomes$outcome),
                     run = run_name)
write.table(record, file.path(here, "shown.tsv"), sep = "\t", quote = FALSE, row.names = FALSE,
            col.names = FALSE, append = TRUE)
changed <- outcomes[!(outcomes$outcome %in% c("survived", "unbuilt", "unrun")), , drop = FALSE]
cat(sprintf("%d listed as shown unchanged; %d changed something:\n", nrow(kept), nrow(changed)))
for (i in seq_len(nrow(changed)))
  cat(sprintf("  %s:%d  %s\n    -> %s\n", changed$file[[i]], changed$line[[i]],
              trimws(changed$original[[i]]), trimws(changed$mutated[[i]])))
