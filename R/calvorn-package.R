#' calvorn: exact products, elementary symmetric sums and indexed names
#'
#' Three native routines whose results are the same to the bit on every
#' platform and compiler:
#'
#' * [mumul()], the product of a vector taken strictly left to right in
#'   double precision (where [prod()] accumulates in long double);
#' * [select_sum()], the elementary symmetric sum of any order over the first
#'   `n` elements of a vector, for one order or many, or over items with
#'   several categories given as a list; [select_sum_without()] the sums
#'   without each item, as a conditional likelihood's gradient takes them;
#' * [scan_varname()], which splits indexed names such as `beta1`, `beta2`
#'   into their stem and their numbers, or reports the first name that does
#'   not fit.
#'
#' @section Behaviour common to the three:
#' * **Exact.** Every product is rounded to double before it is added to
#'   anything, and no compiler may fuse the two into one multiply-add, so the
#'   bits are those of the defining arithmetic everywhere.
#' * **Read where the data lies.** A compact sequence (`1:n`, `seq_len(n)`)
#'   or another ALTREP vector is read a region at a time and never expanded,
#'   and an integer or logical vector is converted element by element, never
#'   copied whole; [select_sum()] reads only the first `n` elements. Long
#'   vectors are read in full by [mumul()] and [scan_varname()].
#' * **Interruptible.** A long call answers an interrupt (Ctrl-C, or Esc in a
#'   GUI) within milliseconds, as R's own loops do: the `interrupt` condition
#'   is signalled, so `tryCatch(..., interrupt = )` handlers and callers'
#'   `on.exit()` run, no value is returned, and nothing is left allocated.
#' * **Clear argument errors.** The R functions check their arguments first.
#'   An argument one cannot take, or one left out, is an error of class
#'   `calvorn_argument_error` (and `error`), whose message names the
#'   function, the argument, what it takes and what it was given, so that a
#'   script can catch these by class:
#'   `tryCatch(select_sum(x, k), calvorn_argument_error = function(e) NA)`.
#'   The native library raises no R error of its own: unsuitable names are
#'   reported inside the result of [scan_varname()].
#' * **No state.** Nothing is kept between calls, and loading the library runs
#'   none of its code.
#'
#' @section The native entry points:
#' The shared library registers no routines: R finds its three entry points
#' (`Rf_mumul`, `Rf_select`, `Rf_scanVarname`) by name, once, when the
#' namespace is loaded. The R functions are the interface. A direct `.Call()`
#' of an entry point with the wrong number of arguments is undefined, as it
#' is for any routine found by name without registration: R cannot check the
#' count.
#'
#' @seealso The help pages of the functions, and `demo("calvorn")` for a
#'   short tour.
#' @examples
#' mumul(c(1e308, 10, 0.1))            # Inf, where prod() hides the overflow
#' select_sum(c(2, 3, 5), 0:3)          # every order: 1, 10, 31, 30
#' scan_varname(c("beta1", "beta10"))  # stem "beta", numbers c(1, 10)
#' @useDynLib calvorn, .c_mumul = Rf_mumul, .c_select = Rf_select, .c_scan_varname = Rf_scanVarname
"_PACKAGE"
