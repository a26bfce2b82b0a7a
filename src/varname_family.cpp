/*
 * Judges a character vector as one family: the first name fixes the stem, later names are scanned
 * against it, and the first failure ends the scan.
 */
#include "varname_family.h"

namespace calvorn {

FamilyScan scan_family(SEXP names, double* values) {
  FamilyScan family{Verdict::empty_family, nullptr, 0, CE_NATIVE};
  const R_xlen_t count = Rf_xlength(names);
  for (R_xlen_t i = 0; i < count; ++i) {
    const SEXP element = STRING_ELT(names, i);
    const char* bytes = R_CHAR(element);
    const std::size_t length = static_cast<std::size_t>(LENGTH(element));
    const NameScan name =
        i == 0 ? scan_name(bytes, length)
               : scan_family_member(bytes, length, family.stem, family.stem_length);
    if (name.verdict != Verdict::fits) {
      // Elements of `values` before i are already written, so they mean nothing unless the verdict
      // is `fits`.
      family.verdict = name.verdict;
      return family;
    }
    if (i == 0) {
      // "beta1" leaves "beta" here, borrowed from `names`, for "beta2" to match.
      family.stem = bytes;
      family.stem_length = name.stem_length;
      family.encoding = Rf_getCharCE(element);
    }
    values[i] = name.value;
  }
  family.verdict = count > 0 ? Verdict::fits : Verdict::empty_family;
  return family;
}

}  // namespace calvorn
