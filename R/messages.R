# How argument errors describe what they were given: the class for objects
# (a factor is "a factor", not "integer"), the type for everything else.
describe_value <- function(x) {
  if (is.null(x)) return("NULL")
  if (is.object(x)) return(paste0("an object of class \"", class(x)[[1L]], "\""))
  paste0("of type \"", typeof(x), "\"")
}

not_a_vector_message <- function(arg, wanted, x) {
  sprintf("`%s` must be %s, not %s.", arg, wanted, describe_value(x))
}
