#include "varname_scan.h"

#include <cstdint>
#include <limits>

#include "rounded.h"

namespace calvorn {
namespace {

// Bytes are tested as unsigned: a UTF-8 or latin1 byte above 0x7F is a stem
// byte, never a digit, whatever the signedness of char.
inline bool is_digit(unsigned char c) { return static_cast<unsigned char>(c - '0') <= 9; }

// Up to 15 digits the accumulated value stays below 10^15 < 2^53, where every
// fl(fl(v * 10) + d) step is exact; an integer accumulator then gives the same
// bits with a cheaper dependency chain. Past that the doubles take over.
constexpr int exact_digits = 15;

}  // namespace

const char* verdict_message(Verdict verdict) {
  switch (verdict) {
    case Verdict::fits:
      return nullptr;
    case Verdict::empty_family:
      return "Length of argument must be larger than 0";
    case Verdict::begins_with_digit:
      return "variable name must begin character";
    case Verdict::end_not_numeric:
      return "variable end must be numeric part";
    case Verdict::stem_differs:
      return "variable name is different";
  }
  return nullptr;
}

NameScan scan_name(const char* bytes, std::size_t length) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(bytes);
  NameScan failed{Verdict::end_not_numeric, 0, 0.0};
  if (length > 0 && is_digit(s[0])) {
    failed.verdict = Verdict::begins_with_digit;
    return failed;
  }

  std::size_t j = 0;
  while (j < length && !is_digit(s[j])) ++j;
  // A name without any digit has no numeric part: it is not an indexed name
  // (this also covers "" and NA, which reads as "NA").
  if (j == length) return failed;
  const std::size_t stem_length = j;

  std::uint64_t whole = 0;  // the digits so far, while they are exact
  int whole_digits = 0;
  double value = 0.0;
  bool past_exact = false;
  bool has_point = false;
  std::size_t decimals = 0;  // digits since the last point
  for (; j < length; ++j) {
    const unsigned char c = s[j];
    if (is_digit(c)) {
      const unsigned digit = c - '0';
      if (past_exact) {
        value = rounded(value * 10.0) + digit;  // product rounded, then the sum
      } else {
        whole = whole * 10 + digit;
        if (++whole_digits == exact_digits) {
          value = static_cast<double>(whole);
          past_exact = true;
        }
      }
      ++decimals;
    } else if (c == '.') {
      has_point = true;  // every point starts the decimals afresh
      decimals = 0;
    } else {
      return failed;  // a second stem, a sign or a space after the number
    }
  }
  if (!past_exact) value = static_cast<double>(whole);

  if (has_point) {
    // Powers of ten by repeated * 10.0 are exact up to 10^22, so up to 22
    // decimals this divides by the exact power.
    double divisor = 1.0;
    for (std::size_t t = 0; t < decimals && divisor <= std::numeric_limits<double>::max();
         ++t)
      divisor *= 10.0;
    value /= divisor;
  }
  return NameScan{Verdict::fits, stem_length, value};
}

}  // namespace calvorn
