// Scanning a whole family of names held in an R character vector.
#ifndef CALVORN_VARNAME_FAMILY_H
#define CALVORN_VARNAME_FAMILY_H

#include <Rinternals.h>

#include <cstddef>

#include "r_jump.h"
#include "varname_scan.h"
#include "visibility.h"

namespace calvorn {

struct FamilyScan {
  Verdict verdict;
  // On success, the stem: bytes of the first name (which `names` keeps alive
  // for the call, so no copy is needed), and that name's declared encoding.
  const char* stem;
  std::size_t stem_length;
  cetype_t encoding;
};

// Scans every element of the character vector `names` in order, writing each
// value into values[i]; stops at the first element that fails. An empty
// vector gives Verdict::empty_family and writes nothing. A long scan polls
// for an interrupt (by bytes and names read); on one it stops, records the
// jump in *jump, and its result is not to be used.
CALVORN_INTERNAL FamilyScan scan_family(SEXP names, double* values, PendingJump* jump);

}  // namespace calvorn

#endif
