#include "varname_scan.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "decimal_reading.h"
#include "rounded.h"

namespace calvorn {
namespace {

using scan_detail::exact_digits;
using scan_detail::is_digit;

// The most decimals whose divisor, 10.0 multiplied in that many times, is
// still a finite double.
constexpr std::size_t max_divisor_decimals = std::numeric_limits<double>::max_exponent10;

// The numeric part s[0..length), which starts with a digit, of a name whose
// stem is stem_length bytes long.
NameScan scan_numeric_part(const unsigned char* s, std::size_t length,
                           std::size_t stem_length) {
  NameScan failed{Verdict::end_not_numeric, 0, 0.0};
  // The common case first: nothing but a few digits, read in one tight loop.
  std::size_t j = 0;
  std::uint64_t whole = 0;  // the digits so far, while they are exact
  const std::size_t exact_end = length < exact_digits ? length : exact_digits;
  while (j < exact_end && is_digit(s[j])) whole = whole * 10 + (s[j++] - '0');
  if (j == length)
    return NameScan{Verdict::fits, stem_length, static_cast<double>(whole)};

  // Points, more digits than stay exact, or a byte that does not belong:
  // from here on in doubles, starting from the exact value of the digits read.
  double value = static_cast<double>(whole);
  bool has_point = false;
  std::size_t decimals = j;  // digits since the last point
  for (; j < length; ++j) {
    const unsigned char c = s[j];
    if (is_digit(c)) {
      value = product_then_sum(value, 10.0, static_cast<double>(c - '0'));
      ++decimals;
    } else if (c == '.') {
      has_point = true;  // every point starts the decimals afresh
      decimals = 0;
    } else {
      return failed;  // a second stem, a sign or a space after the number
    }
  }

  // Past 308 decimals ten to their number overflows, and dividing by it
  // would turn every such value into 0 or NaN (Inf / Inf), which reads as a
  // failed scan. Only there the numeric part is read by a correctly rounding
  // conversion instead.
  if (has_point && decimals > max_divisor_decimals)
    return NameScan{Verdict::fits, stem_length, read_decimal(s, length)};
  if (has_point) {
    // Powers of ten by repeated * 10.0 are exact up to 10^22, so up to 22
    // decimals this divides by the exact power.
    double divisor = 1.0;
    for (std::size_t t = 0; t < decimals; ++t) divisor *= 10.0;
    value /= divisor;
  }
  return NameScan{Verdict::fits, stem_length, value};
}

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

  return scan_numeric_part(s + stem_length, length - stem_length, stem_length);
}

NameScan scan_family_member(const char* bytes, std::size_t length, const char* stem,
                            std::size_t stem_length) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(bytes);
  // A stem holds no digit, so when the name starts with these bytes and a
  // digit follows, its own stem is exactly this one, and only the numeric
  // part is left to scan.
  if (stem_length > 0 && length > stem_length && is_digit(s[stem_length])) {
    // Stems are short: a plain loop beats a call to memcmp here.
    std::size_t same = 0;
    while (same < stem_length && bytes[same] == stem[same]) ++same;
    if (same == stem_length)
      return scan_numeric_part(s + stem_length, length - stem_length, stem_length);
  }
  // Otherwise the name's own faults come first, then the comparison.
  NameScan name = scan_name(bytes, length);
  if (name.verdict == Verdict::fits &&
      (name.stem_length != stem_length || std::memcmp(bytes, stem, stem_length) != 0))
    name.verdict = Verdict::stem_differs;
  return name;
}

}  // namespace calvorn
