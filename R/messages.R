# Argument errors. Each one names the function the user called, the argument,
# what it was given and what it takes, as "f(): `arg` must be ..., not ...".
# They are raised without a call, since the message already names the function
# (and the call R would show is often an internal one), and as a condition of
# class "calvorn_argument_error", so that a script can catch them by class.
argument_error <- function(fun, arg, wanted, given) {
  signal_argument_error(sprintf("%s(): `%s` must be %s, not %s.", fun, arg, wanted, given))
}

# The same shape for an argument that was not given: "f(): `arg` is missing:
# give ..., such as ...".
missing_argument <- function(fun, arg, what) {
  signal_argument_error(sprintf("%s(): `%s` is missing: give %s.", fun, arg, what))
}

signal_argument_error <- function(message) {
  stop(structure(class = c("calvorn_argument_error", "error", "condition"),
                 list(message = message, call = NULL)))
}

# What an argument of the wrong kind is: the class for objects (a factor is
# "a factor", not "integer"), the value for a single missing value (a bare NA
# is logical, but the user typed NA), the type for everything else.
describe_value <- function(x) {
  if (is.null(x)) return("NULL")
  if (is.object(x)) return(paste0("an object of class \"", class(x)[[1L]], "\""))
  if (is.atomic(x) && length(x) == 1L && is.na(x)) return("NA")
  paste0("of type \"", typeof(x), "\"")
}

# One number as given, so that it visibly differs from an allowed value: 15
# significant digits, and more where those would round a fraction away, so
# that 1 + 1e-15 shows as 1.000000000000001 and not as 1 (and 1e300 as
# 1e+300, not as 301 digits). Decided by comparing printed forms, not by
# reading them back, which would rest on R's decimal reading being correctly
# rounded.
describe_number <- function(v) {
  if (is.nan(v)) return("NaN")
  if (is.na(v)) return("NA")
  for (digits in 15:17) {
    shown <- format(v, digits = digits)
    if (v == trunc(v)) break  # whole (or infinite): nothing to round away
    whole_neighbours <- c(format(floor(v), digits = digits), format(ceiling(v), digits = digits))
    if (!shown %in% whole_neighbours) break
  }
  shown
}
