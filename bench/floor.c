/* The floor for scanning names: touch every byte of every element through
 * STRING_ELT and R_CHAR, and nothing else. Built by bench/scan_varname.R. */
#include <Rinternals.h>

SEXP read_every_byte(SEXP names) {
  unsigned long sum = 0;
  R_xlen_t count = XLENGTH(names);
  for (R_xlen_t i = 0; i < count; i++) {
    SEXP element = STRING_ELT(names, i);
    const unsigned char *bytes = (const unsigned char *) R_CHAR(element);
    int length = LENGTH(element);
    for (int j = 0; j < length; j++) sum += bytes[j];
  }
  return Rf_ScalarReal((double) sum);
}
