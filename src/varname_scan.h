// The byte scan of one indexed name such as "beta12": a stem, then a numeric
// part of digits and points. Bytes in, verdict, stem length and value out; no
// R objects, so the rules can be tested and fuzzed on their own.
#ifndef CALVORN_VARNAME_SCAN_H
#define CALVORN_VARNAME_SCAN_H

#include <cstddef>

#include "visibility.h"

namespace calvorn {

// Every way a family of names can be judged, in the order the tests are made.
enum class Verdict {
  fits,               // the family is one stem with numbers
  empty_family,       // there are no names at all
  begins_with_digit,  // a name's first byte is a digit
  end_not_numeric,    // a name has no digit, or a non-digit, non-point byte after one
  stem_differs        // a name's stem is not the first name's stem
};

// The message a failing verdict reports (nullptr for `fits`). The texts are
// part of the package's interface: callers match on them.
CALVORN_INTERNAL const char* verdict_message(Verdict verdict);

struct NameScan {
  Verdict verdict;          // any but empty_family
  std::size_t stem_length;  // bytes before the first digit (when it fits)
  double value;             // the numeric part's value (when it fits)
};

// Scans bytes[0..length). The numeric part's digits, read as one decimal
// integer by repeated fl(fl(value * 10) + digit), are divided by ten to the
// number of digits after its last point when it holds a point.
CALVORN_INTERNAL NameScan scan_name(const char* bytes, std::size_t length);

// A later name of a family whose first name has the stem stem[0..stem_length)
// (which holds no digit): scan_name's verdict, stem length and value, except
// that a name which fits but has another stem is Verdict::stem_differs. A
// name sharing the stem is found fast: only its numeric part is read.
CALVORN_INTERNAL NameScan scan_family_member(const char* bytes, std::size_t length,
                                             const char* stem, std::size_t stem_length);

}  // namespace calvorn

#endif
