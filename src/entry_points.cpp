// The three routines R calls through .Call, found by their plain names.
//
// Each follows one frame: coerce the arguments in order, protect every object
// from the moment it exists, allocate the result, run the routine, then one
// Rf_unprotect whose count is the number of protections made on that path,
// so R's protection stack is left as the call found it. Nothing here raises
// an R error of its own: bad input is answered inside the result.
//
// A numeric vector is "coerced" by reading it where it lies: a double,
// integer or logical vector is protected as it is and read by region
// (vector_regions.h), so a compact sequence is never expanded and an integer
// vector never copied whole; other types go through Rf_coerceVector.
//
// A long routine polls for an interrupt. When the user interrupted, the
// routine stops and returns, and the entry point, after its release, sends
// the interrupt on with resume_jump(): the call ends as R's own loops end,
// with no value.
//
// The sum is watched for leaving double's normal range (range_watch.h); only
// when it did does its result carry an attribute saying so, and the class
// "calvorn_range".
#include <Rinternals.h>

#include "r/r_jump.h"
#include "sum/symmetric_sum.h"
#include "scan/varname_family.h"
#include "product/vector_product.h"
#include "range_watch.h"
#include "r/vector_regions.h"
#include "visibility.h"

extern "C" {

CALVORN_EXPORT SEXP Rf_mumul(SEXP x);
CALVORN_EXPORT SEXP Rf_select(SEXP k, SEXP n, SEXP x);
CALVORN_EXPORT SEXP Rf_scanVarname(SEXP names);

SEXP Rf_mumul(SEXP x) {
  int protected_count = 0;
  SEXP values = Rf_protect(calvorn::read_in_place(x) ? x : Rf_coerceVector(x, REALSXP));
  ++protected_count;
  SEXP result = Rf_protect(Rf_allocVector(REALSXP, 1));
  ++protected_count;

  calvorn::PendingJump jump{nullptr};
  REAL(result)[0] = calvorn::product_of_vector(values, &jump);

  Rf_unprotect(protected_count);  // values, result
  calvorn::resume_jump(jump);
  return result;
}

SEXP Rf_select(SEXP k, SEXP n, SEXP x) {
  int protected_count = 0;
  SEXP order = Rf_protect(Rf_coerceVector(k, INTSXP));
  ++protected_count;
  SEXP count = Rf_protect(Rf_coerceVector(n, INTSXP));
  ++protected_count;
  SEXP values = Rf_protect(calvorn::read_in_place(x) ? x : Rf_coerceVector(x, REALSXP));
  ++protected_count;
  SEXP result = Rf_protect(Rf_allocVector(REALSXP, 1));
  ++protected_count;

  calvorn::PendingJump jump{nullptr};
  const calvorn::RangeWatch watch = calvorn::start_range_watch();
  const double sum = calvorn::select_from_arguments(order, count, values, &jump);
  int events = calvorn::stop_range_watch(watch);
  REAL(result)[0] = sum;
  // A sum that is not finite where the recursion left the range, or may
  // have, is told apart from an infinite or missing element's own: x is read
  // once more, only on this path.
  if (events != 0 && !R_FINITE(sum) && jump.token == nullptr &&
      calvorn::holds_non_finite(count, values, &jump)) {
    events |= calvorn::range_element_not_finite;
  }
  if (events != 0 && jump.token == nullptr) {
    // The recursion left double's normal range (range_watch.h): the sum
    // keeps the recursion's bits, and the attribute "range" says what
    // happened (bits: 1 overflow, 2 underflow, 4 not known here, 8 an
    // element not finite) for the R code to warn, or to take the sum's
    // logarithm by the scaled route. Nothing is made after an interrupt, so
    // its recorded jump stays valid.
    SEXP what = Rf_protect(Rf_ScalarInteger(events));
    ++protected_count;
    Rf_setAttrib(result, Rf_install("range"), what);
    // and a class, so that R's one test of whether there is anything to
    // say is is.object(), a single instruction of byte code, where
    // attributes() is a call that costs a loop's call some 6 %
    SEXP marker = Rf_protect(Rf_mkString("calvorn_range"));
    ++protected_count;
    Rf_classgets(result, marker);
  }

  Rf_unprotect(protected_count);  // order, count, values, result, and what and marker if made
  calvorn::resume_jump(jump);
  return result;
}

SEXP Rf_scanVarname(SEXP names) {
  int protected_count = 0;
  SEXP strings = Rf_protect(Rf_coerceVector(names, STRSXP));
  ++protected_count;
  SEXP result = Rf_protect(Rf_allocVector(VECSXP, 2));
  ++protected_count;
  SEXP text = Rf_protect(Rf_allocVector(STRSXP, 1));
  ++protected_count;
  SET_VECTOR_ELT(result, 0, text);

  // The length is read once and sizes the numbers and bounds every read:
  // an ALTREP class may answer another length at every asking.
  const R_xlen_t length = Rf_xlength(strings);
  calvorn::FamilyScan family{calvorn::Verdict::empty_family, nullptr, 0, CE_NATIVE};
  calvorn::PendingJump jump{nullptr};
  SEXP numbers = R_NilValue;
  if (length > 0) {
    numbers = Rf_protect(Rf_allocVector(REALSXP, length));
    ++protected_count;
    family = calvorn::scan_family(strings, length, REAL(numbers), &jump);
  }
  if (jump.token != nullptr) {
    // Interrupted: nothing more is made, so the recorded jump stays valid.
    Rf_unprotect(protected_count);  // strings, result, text, numbers
    calvorn::resume_jump(jump);
  }

  if (family.verdict == calvorn::Verdict::fits) {
    // The stem keeps the first name's encoding mark, so it reads as the same
    // text in every locale.
    SET_STRING_ELT(text, 0,
                   Rf_mkCharLenCE(family.stem, static_cast<int>(family.stem_length),
                                  family.encoding));
    SET_VECTOR_ELT(result, 1, numbers);
  } else {
    // The partly filled numbers are dropped; NA_real_ marks the failure.
    SEXP missing = Rf_protect(Rf_allocVector(REALSXP, 1));
    ++protected_count;
    REAL(missing)[0] = R_NaReal;
    SET_STRING_ELT(text, 0, Rf_mkChar(calvorn::verdict_message(family.verdict)));
    SET_VECTOR_ELT(result, 1, missing);
  }

  // strings, result, text, then numbers and/or missing: 4 or 5
  Rf_unprotect(protected_count);
  return result;
}

}  // extern "C"
