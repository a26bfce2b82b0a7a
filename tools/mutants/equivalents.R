# The list of mutants that change nothing (equivalent.dcf) and the rules it
# is held to. An entry names one site: its file and the line as it reads
# (`from`), with `near` (the line just above or below it, as it reads) or
# `at` (which of the lines of that text, counting from the top) where the
# text alone is at several lines; `to` is the line as mutated, or "any" for
# every mutant of that line; `why` says why nothing changes and `shown` which
# run showed it. The runner refuses an entry that names no single site
# (several lines, or a mutant its line does not have), a duplicate, an exact
# entry that a "to: any" of the same line covers, and a "to: any" whose line
# has a mutant that shown.tsv (the record of the runs that tried the listed
# mutants) does not hold as unchanged. Entries of lines no longer in the
# sources are reported as stale and match nothing.

equivalent_fields <- c("file", "from", "near", "at", "to", "why", "shown")

read_equivalents <- function(path) {
  lines <- grep("^#", readLines(path, warn = FALSE), value = TRUE, invert = TRUE)
  if (!any(nzchar(trimws(lines))))
    return(matrix(character(), 0, length(equivalent_fields),
                  dimnames = list(NULL, equivalent_fields)))
  listed <- read.dcf(textConnection(lines), fields = equivalent_fields)
  for (field in c("file", "from", "to", "why", "shown")) {
    missing <- is.na(listed[, field]) | !nzchar(listed[, field])
    if (any(missing))
      stop(sprintf("equivalent.dcf: an entry without its %s: (from: %s)", field,
                   listed[which(missing)[1], "from"]))
  }
  listed
}

# The line each entry names in its file: NA where none (stale); stops
# naming every entry that names several.
entry_lines <- function(listed) {
  texts <- list()
  at_line <- rep(NA_integer_, nrow(listed))
  ambiguous <- character()
  for (e in seq_len(nrow(listed))) {
    file <- listed[e, "file"]
    if (is.null(texts[[file]]))
      texts[[file]] <- if (file.exists(file)) trimws(readLines(file, warn = FALSE)) else character()
    text <- texts[[file]]
    found <- which(text == trimws(listed[e, "from"]))
    if (!is.na(listed[e, "at"])) {
      found <- found[as.integer(listed[e, "at"])]
      found <- found[!is.na(found)]
    }
    if (!is.na(listed[e, "near"])) {
      near <- trimws(listed[e, "near"])
      above <- c("", text)[found]
      below <- c(text, "")[found + 1L]
      found <- found[above == near | below == near]
    }
    if (length(found) > 1L) {
      ambiguous <- c(ambiguous, sprintf("  %s: %s (lines %s)", file, listed[e, "from"],
                                        paste(found, collapse = ", ")))
    } else if (length(found) == 1L) {
      at_line[[e]] <- found
    }
  }
  if (length(ambiguous) > 0)
    stop("equivalent.dcf: entries that match more than one line (give near: or at:):\n",
         paste(ambiguous, collapse = "\n"), call. = FALSE)
  at_line
}

mutant_key <- function(file, line, mutated) paste(file, line, trimws(mutated), sep = "\r")
text_key <- function(file, original, mutated)
  paste(file, trimws(original), trimws(mutated), sep = "\r")

# The record of the runs that tried listed mutants: file, line as it reads,
# line as mutated, verdict ("unchanged" or what told it), run.
read_shown <- function(path) {
  if (!file.exists(path)) return(data.frame(file = character(), original = character(),
                                            mutated = character(), verdict = character()))
  read.delim(path, header = FALSE, quote = "", stringsAsFactors = FALSE,
             col.names = c("file", "original", "mutated", "verdict", "run"))
}

# Which of the sites' mutants the list covers (logical, by row of sites),
# after holding the list to its rules; prints the stale entries.
listed_equivalent <- function(sites, listed, shown) {
  line <- entry_lines(listed)
  stale <- is.na(line)
  any_of_line <- listed[, "to"] == "any"
  site_keys <- mutant_key(sites$file, sites$line, sites$mutated)
  site_lines <- paste(sites$file, sites$line, sep = "\r")
  entry_site <- paste(listed[, "file"], line, sep = "\r")
  exact <- mutant_key(listed[, "file"], line, listed[, "to"])
  # an exact entry whose line has no such mutant names nothing
  stale <- stale | (!any_of_line & !(exact %in% site_keys))
  problems <- character()
  live <- !stale
  dup <- duplicated(ifelse(any_of_line, entry_site, exact)) & live
  if (any(dup)) problems <- c(problems, paste0("  listed twice: ", listed[dup, "file"], ": ",
                                              listed[dup, "from"], " -> ", listed[dup, "to"]))
  covered <- live & !any_of_line & entry_site %in% entry_site[live & any_of_line]
  if (any(covered)) problems <- c(problems, paste0("  covered by a 'to: any' of its line: ",
                                                  listed[covered, "file"], ": ", listed[covered, "from"],
                                                  " -> ", listed[covered, "to"]))
  unchanged <- text_key(shown$file, shown$original, shown$mutated)[shown$verdict == "unchanged"]
  for (e in which(live & any_of_line)) {
    of_line <- sites[site_lines == entry_site[[e]], , drop = FALSE]
    unshown <- !(text_key(of_line$file, of_line$original, of_line$mutated) %in% unchanged)
    if (any(unshown))
      problems <- c(problems, paste0("  'to: any' with mutants no run showed unchanged: ",
                                     listed[e, "file"], ": ", listed[e, "from"], " -> ",
                                     trimws(of_line$mutated[unshown]), collapse = "\n"))
  }
  if (length(problems) > 0)
    stop("equivalent.dcf breaks its rules:\n", paste(problems, collapse = "\n"), call. = FALSE)
  if (any(stale)) {
    cat("equivalent.dcf lists sites no longer in the sources:\n",
        paste0("  ", listed[stale, "file"], ": ", listed[stale, "from"], " -> ",
               listed[stale, "to"], "\n"), sep = "")
  }
  site_keys %in% exact[live & !any_of_line] | site_lines %in% entry_site[live & any_of_line]
}
