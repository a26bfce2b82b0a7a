#include "decimal_reading.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace calvorn {
namespace {

// Every double, and every point halfway between two neighbouring doubles, is
// written exactly with at most 767 significant decimal digits. So when the
// digits after the first 800 significant ones are replaced by a single 1
// (when any of them is not zero) the number stays strictly between the same
// two such points, and rounds to the same double: a fixed buffer holds every
// numeric part, however long.
constexpr std::size_t kept_digits = 800;

// Beyond this the scaled value underflows to 0 or overflows to infinity
// whatever the kept digits are; clamping keeps the exponent in a range every
// C library parses.
constexpr long long exponent_limit = 100000;

}  // namespace

double read_decimal(const unsigned char* s, std::size_t length) {
  // The value is the integer of all the digits times 10^-decimals, where
  // decimals counts the digits after the last point.
  long long decimals = 0;
  char text[kept_digits + 1 + 32];  // digits, the sticky 1, "e" and an exponent
  std::size_t kept = 0;
  long long dropped = 0;
  bool dropped_nonzero = false;
  for (std::size_t j = 0; j < length; ++j) {
    const unsigned char c = s[j];
    if (c == '.') {
      decimals = 0;
      continue;
    }
    ++decimals;
    if (kept == 0 && c == '0') continue;  // leading zeros add nothing
    if (kept < kept_digits) {
      text[kept++] = static_cast<char>(c);
    } else {
      ++dropped;
      dropped_nonzero = dropped_nonzero || c != '0';
    }
  }
  if (kept == 0) return 0.0;

  long long exponent = dropped - decimals;
  if (dropped_nonzero) {
    text[kept++] = '1';
    --exponent;
  }
  if (exponent < -exponent_limit) exponent = -exponent_limit;
  if (exponent > exponent_limit) exponent = exponent_limit;
  // No decimal point in the text, so the locale's choice of one cannot matter.
  std::snprintf(text + kept, sizeof text - kept, "e%lld", exponent);

  const int saved_errno = errno;  // strtod reports underflow and overflow there
  const double value = std::strtod(text, nullptr);
  errno = saved_errno;
  return value;
}

}  // namespace calvorn
