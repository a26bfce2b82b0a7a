#' calvorn: exact products, elementary symmetric sums and indexed names
#'
#' Three native routines whose results are specified to the bit and are the
#' same on every platform:
#'
#' * [mumul()], the product of a vector taken strictly left to right in
#'   double precision;
#' * [select_sum()], the elementary symmetric sum of order `k` over the first
#'   `n` elements of a vector;
#' * [scan_varname()], which splits indexed names such as `beta1`, `beta2`
#'   into their stem and their numbers.
#'
#' The native library registers no routines: R finds its three entry points
#' (`Rf_mumul`, `Rf_select`, `Rf_scanVarname`) by name, once, when the
#' namespace is loaded.
#'
#' @useDynLib calvorn, .c_mumul = Rf_mumul, .c_select = Rf_select, .c_scan_varname = Rf_scanVarname
#' @keywords internal
"_PACKAGE"
