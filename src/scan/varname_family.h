// Scanning a whole family of names held in an R character vector.
#ifndef CALVORN_VARNAME_FAMILY_H
#define CALVORN_VARNAME_FAMILY_H

#include <Rinternals.h>

#include <cstddef>

#include "r/r_jump.h"
#include "varname_scan.h"
#include "visibility.h"

namespace calvorn {

struct FamilyScan {
  Verdict verdict;
  // On success, the stem: bytes of the first name where `names` holds that
  // name for the call, else a copy that R releases when the call returns,
  // and that name's declared encoding.
  const char* stem;
  std::size_t stem_length;
  cetype_t encoding;
};

// Scans the first `count` elements of the character vector `names` in order,
// writing each value into values[i]; stops at the first element that fails.
// `count` is the length the caller sized `values` by, read once: an ALTREP
// class may answer another length at every asking. A count of 0 gives
// Verdict::empty_family and writes nothing. A long scan polls
// for an interrupt (by bytes and names read); on one it stops, records the
// jump in *jump, and its result is not to be used.
CALVORN_INTERNAL FamilyScan scan_family(SEXP names, R_xlen_t count, double* values,
                                        PendingJump* jump);

}  // namespace calvorn

#endif
