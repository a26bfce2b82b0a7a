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

namespace scan_detail {

// Bytes are tested as unsigned: a UTF-8 or latin1 byte above 0x7F is a stem
// byte, never a digit, whatever the signedness of char.
CALVORN_INTERNAL inline bool is_digit(unsigned char c) {
  return static_cast<unsigned char>(c - '0') <= 9;
}

// Up to 15 digits the accumulated value stays below 10^15 < 2^53, where every
// fl(fl(v * 10) + d) step is exact; an integer accumulator then gives the same
// bits with a cheaper dependency chain.
constexpr int exact_digits = 15;

}  // namespace scan_detail

// The common case of scan_family_member, inline for the loop over a family:
// the NUL-terminated `name` is the stem followed by 1 to 15 digits and
// nothing else. Then *value is its number and the result is the name's
// length (which the loop counts as work done); otherwise 0, and the name
// needs scan_family_member. The stem, like every R string, holds no NUL, so
// no byte past the name's NUL is read.
CALVORN_INTERNAL inline std::size_t scan_plain_member(const char* name, const char* stem,
                                                      std::size_t stem_length,
                                                      double* value) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(name);
  const unsigned char* t = reinterpret_cast<const unsigned char*>(stem);
  std::size_t j = 0;
  for (; j < stem_length; ++j)  // a shorter name stops here at its NUL
    if (s[j] != t[j]) return 0;
  if (!scan_detail::is_digit(s[j])) return 0;
  unsigned long long whole = 0;
  const std::size_t exact_end = j + scan_detail::exact_digits;
  for (; j < exact_end && scan_detail::is_digit(s[j]); ++j)
    whole = whole * 10 + (s[j] - '0');
  if (s[j] != '\0') return 0;
  *value = static_cast<double>(whole);
  return j;
}

}  // namespace calvorn

#endif
