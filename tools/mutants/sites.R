# Mutants derived from the sources: every place in src/ and R/ where a
# one-token fault of the kinds a careful developer makes can be written, each
# as the line it changes and the line that replaces it.
#
# The kinds: a comparison flipped, or made strict or loose; an index, bound
# or count moved by one; && and || (& and | in R) swapped; an increment made
# a decrement; a condition forced true or false; a constant moved by one; a
# returned value replaced; a statement dropped.
#
# Comments, strings, preprocessor lines and static assertions are never
# mutated: the sites are found in a copy of each line with those masked out,
# so that a `<` in a comment or an #include is no site. A mutant that does not
# compile is the runner's to discard, so the patterns need not be exact about
# C++'s grammar; they only avoid what would never compile (templates'
# angle brackets are unspaced, comparisons are spaced).

# Each line of a source with comments and the insides of string and character
# literals replaced by spaces, so that columns still match the original.
mask_source <- function(lines, language) {
  in_block <- FALSE
  masked <- character(length(lines))
  for (i in seq_along(lines)) {
    chars <- strsplit(lines[[i]], "")[[1]]
    out <- chars
    j <- 1L
    quote <- ""
    while (j <= length(chars)) {
      c <- chars[[j]]
      nxt <- if (j < length(chars)) chars[[j + 1L]] else ""
      if (in_block) {
        out[[j]] <- " "
        if (c == "*" && nxt == "/") {
          out[[j + 1L]] <- " "
          in_block <- FALSE
          j <- j + 1L
        }
      } else if (nzchar(quote)) {
        if (c == "\\") {
          out[[j]] <- " "
          if (j < length(chars)) out[[j + 1L]] <- " "
          j <- j + 1L
        } else if (c == quote) {
          quote <- ""
        } else {
          out[[j]] <- " "
        }
      } else if (language == "cpp" && c == "/" && nxt == "/") {
        out[j:length(chars)] <- " "
        break
      } else if (language == "cpp" && c == "/" && nxt == "*") {
        out[[j]] <- " "
        out[[j + 1L]] <- " "
        in_block <- TRUE
        j <- j + 1L
      } else if (language == "r" && c == "#") {
        out[j:length(chars)] <- " "
        break
      } else if (c == "\"" || (c == "'" && language == "r") ||
                 (c == "'" && language == "cpp" &&  # not a digit separator (1'000)
                  !(j > 1L && grepl("[0-9]", chars[[j - 1L]]) && grepl("[0-9]", nxt)))) {
        quote <- c
      }
      j <- j + 1L
    }
    masked[[i]] <- paste(out, collapse = "")
  }
  masked
}

# The matches of a Perl pattern in one masked line: their starts and lengths.
matches_in <- function(pattern, text) {
  m <- gregexpr(pattern, text, perl = TRUE)[[1]]
  if (m[[1]] < 0) return(data.frame(start = integer(), length = integer()))
  data.frame(start = as.integer(m), length = attr(m, "match.length"))
}

# Replaces the span at start (of length len) of a line with text.
splice <- function(line, start, len, text) {
  paste0(substr(line, 1L, start - 1L), text, substr(line, start + len, nchar(line)))
}

# The mutants of one line: data frame of (kind, mutated line).
mutate_line <- function(line, masked, language) {
  out <- list()
  add <- function(kind, mutated) {
    if (!identical(mutated, line)) out[[length(out) + 1L]] <<- data.frame(kind = kind, mutated = mutated)
  }
  # comparisons: spaced on both sides; R's assignment arrow is no comparison
  comparison <- "(?<=\\s)(<=|>=|==|!=|<|>)(?=\\s)"
  swaps <- list("<" = c("<=", ">="), "<=" = c("<", ">"), ">" = c(">=", "<="),
                ">=" = c(">", "<"), "==" = "!=", "!=" = "==")
  m <- matches_in(comparison, masked)
  for (i in seq_len(nrow(m))) {
    op <- substr(masked, m$start[[i]], m$start[[i]] + m$length[[i]] - 1L)
    for (to in swaps[[op]]) add("comparison", splice(line, m$start[[i]], m$length[[i]], to))
  }
  # logical connectives
  logic <- if (language == "cpp") "&&|\\|\\|" else "&&|\\|\\||(?<![&|])[&|](?![&|])"
  m <- matches_in(logic, masked)
  for (i in seq_len(nrow(m))) {
    op <- substr(masked, m$start[[i]], m$start[[i]] + m$length[[i]] - 1L)
    to <- c("&&" = "||", "||" = "&&", "&" = "|", "|" = "&")[[op]]
    add("connective", splice(line, m$start[[i]], m$length[[i]], to))
  }
  # increments and decrements, compound assignments
  if (language == "cpp") {
    m <- matches_in("\\+\\+|--|\\+=|-=", masked)
    for (i in seq_len(nrow(m))) {
      op <- substr(masked, m$start[[i]], m$start[[i]] + m$length[[i]] - 1L)
      to <- c("++" = "--", "--" = "++", "+=" = "-=", "-=" = "+=")[[op]]
      add("increment", splice(line, m$start[[i]], m$length[[i]], to))
    }
  }
  # whole-number constants moved by one (not parts of names, floats or hex)
  m <- matches_in("(?<![A-Za-z0-9_.])[0-9]+(?![A-Za-z0-9_.xX])(L(?![A-Za-z0-9_]))?", masked)
  for (i in seq_len(nrow(m))) {
    digits <- sub("L$", "", substr(masked, m$start[[i]], m$start[[i]] + m$length[[i]] - 1L))
    suffix <- if (grepl("L$", substr(masked, m$start[[i]], m$start[[i]] + m$length[[i]] - 1L))) "L" else ""
    value <- as.numeric(digits)
    if (value > 2^53) next
    for (to in unique(c(value + 1, if (value > 0) value - 1))) {
      add("constant", splice(line, m$start[[i]], m$length[[i]], paste0(format(to, scientific = FALSE), suffix)))
    }
  }
  # an index moved by one: x[i] -> x[i + 1], x[i - 1] (R's [[i]] too)
  m <- matches_in(if (language == "cpp") "(?<=[A-Za-z0-9_\\)\\]])\\[[^\\[\\]]+\\]" else
    "(?<=[A-Za-z0-9_\\)\\]])\\[\\[?[^\\[\\],]+\\]\\]?", masked)
  for (i in seq_len(nrow(m))) {
    span <- substr(line, m$start[[i]], m$start[[i]] + m$length[[i]] - 1L)
    open <- if (startsWith(span, "[[")) 2L else 1L
    inner <- substr(span, open + 1L, nchar(span) - open)
    if (!nzchar(trimws(inner))) next
    brackets <- c(strrep("[", open), strrep("]", open))
    for (shift in c(" + 1", " - 1")) {
      add("index", splice(line, m$start[[i]], m$length[[i]],
                          paste0(brackets[[1]], inner, shift, brackets[[2]])))
    }
  }
  # a condition forced true or false (single-line conditions only)
  m <- matches_in("\\b(if|else if)\\s*\\(", masked)
  for (i in seq_len(nrow(m))) {
    open <- m$start[[i]] + m$length[[i]] - 1L
    close <- matching_paren(masked, open)
    if (is.na(close)) next
    for (value in if (language == "cpp") c("true", "false") else c("TRUE", "FALSE")) {
      add("condition", splice(line, open + 1L, close - open - 1L, value))
    }
  }
  # a returned value replaced
  if (language == "cpp") {
    m <- matches_in("\\breturn\\s+[^;]+;", masked)
    for (i in seq_len(nrow(m))) {
      expr <- trimws(sub("^return\\s+", "", substr(masked, m$start[[i]], m$start[[i]] + m$length[[i]] - 2L)))
      to <- if (expr == "true") "false" else if (expr == "false") "true" else
        if (grepl("^0(\\.0*)?$", expr)) "1" else "0"
      add("return", splice(line, m$start[[i]], m$length[[i]], paste0("return ", to, ";")))
    }
  } else {
    m <- matches_in("\\breturn\\(", masked)
    for (i in seq_len(nrow(m))) {
      open <- m$start[[i]] + m$length[[i]] - 1L
      close <- matching_paren(masked, open)
      if (is.na(close)) next
      add("return", splice(line, open + 1L, close - open - 1L, "NULL"))
    }
  }
  # a statement dropped: a whole line that is one statement, not a declaration
  trimmed <- trimws(masked)
  if (language == "cpp") {
    declaration <- "^(const|constexpr|static|int|double|bool|auto|unsigned|long|char|std::|using|typedef|struct|class|enum|namespace|template|return|case|default|public|private|[A-Z][A-Za-z0-9_]*(<[^>]*>)?\\s+[A-Za-z_&*])"
    if (grepl(";$", trimmed) && !grepl("[{}]", trimmed) && !grepl(declaration, trimmed, perl = TRUE) &&
        balanced(trimmed)) {
      add("statement", sub("^(\\s*).*$", "\\1;", line))
    }
  } else if (grepl("^[A-Za-z_.][A-Za-z0-9_.]*(\\[\\[?[^]]*\\]\\]?)?\\s*(<-|<<-)", trimmed) &&
             balanced(trimmed) && !grepl("(function|\\{)\\s*$", trimmed) &&
             !grepl("[{}]", trimmed)) {
    add("statement", sub("^(\\s*).*$", "\\1NULL", line))
  }
  if (length(out) == 0L) return(data.frame(kind = character(), mutated = character()))
  do.call(rbind, out)
}

# The column of the parenthesis that closes the one at `open`, or NA when
# it is not on this line.
matching_paren <- function(text, open) {
  chars <- strsplit(text, "")[[1]]
  depth <- 0L
  for (j in open:length(chars)) {
    if (chars[[j]] == "(") depth <- depth + 1L
    if (chars[[j]] == ")") {
      depth <- depth - 1L
      if (depth == 0L) return(j)
    }
  }
  NA_integer_
}

balanced <- function(text) {
  chars <- strsplit(text, "")[[1]]
  sum(chars == "(") == sum(chars == ")") && sum(chars == "[") == sum(chars == "]")
}

# Every mutant of the files given (paths relative to the package's root).
mutants_of <- function(files) {
  all <- list()
  for (file in files) {
    language <- if (grepl("\\.R$", file)) "r" else "cpp"
    lines <- readLines(file, warn = FALSE)
    masked <- mask_source(lines, language)
    in_assertion <- FALSE
    for (i in seq_along(lines)) {
      code <- trimws(masked[[i]])
      # a static assertion, over all its lines, checks the build, not a result
      if (grepl("static_assert", code)) in_assertion <- TRUE
      if (in_assertion) {
        in_assertion <- !grepl(";\\s*$", code)
        next
      }
      if (!nzchar(code) || startsWith(code, "#") && language == "cpp") next
      if (grepl("#include|^extern|CALVORN_EXPORT", code)) next
      found <- mutate_line(lines[[i]], masked[[i]], language)
      if (nrow(found) > 0L) {
        all[[length(all) + 1L]] <- data.frame(file = file, line = i, original = lines[[i]],
                                              found, stringsAsFactors = FALSE)
      }
    }
  }
  sites <- do.call(rbind, all)
  sites[!duplicated(sites[c("file", "line", "mutated")]), , drop = FALSE]
}

# The sources a mutation run covers: src/ and R/, in a stable order.
mutated_sources <- function() {
  c(sort(list.files("R", pattern = "\\.R$", full.names = TRUE)),
    sort(list.files("src", pattern = "\\.(cpp|h)$", full.names = TRUE, recursive = TRUE)))
}
