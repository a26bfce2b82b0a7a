// libFuzzer harness for the per-name scan. Each input is split in two: the
// first byte gives the length of a reference name (the first of a family),
// the rest is the name under test. The name's scan must agree with a plain
// model of the rules, and its scan as a later member of the reference's
// family must agree with that plus a plain comparison of the stems.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scan/varname_scan.h"

using calvorn::NameScan;
using calvorn::Verdict;

namespace {

// The rules as written, byte by byte, with nothing clever: a digit first is
// rejected; the stem ends at the first digit; after it only digits and points
// may follow; the digits accumulate as v = v * 10 + d with the product
// rounded (volatile keeps the compiler from fusing); a point restarts the
// divisor at 1 and every later digit multiplies it by 10; a divisor that
// overflows hands the numeric part to a correctly rounding conversion.
NameScan model(const unsigned char* s, std::size_t n) {
  if (n > 0 && s[0] >= '0' && s[0] <= '9') return {Verdict::begins_with_digit, 0, 0.0};
  bool in_number = false;
  std::size_t first_digit = 0;
  double value = 0.0, divisor = 0.0;
  for (std::size_t j = 0; j < n; ++j) {
    const unsigned char c = s[j];
    if (c >= '0' && c <= '9') {
      if (!in_number) first_digit = j;
      in_number = true;
      volatile double product = value * 10.0;
      value = product + (c - '0');
      divisor *= 10.0;
    } else if (in_number) {
      if (c != '.') return {Verdict::end_not_numeric, 0, 0.0};
      divisor = 1.0;
    }
  }
  if (!in_number) return {Verdict::end_not_numeric, 0, 0.0};
  if (std::isinf(divisor)) {
    // Past 308 decimals the divisor overflows: the numeric part is then read
    // whole by strtod (the fuzzer runs in the C locale), with its last point
    // as the decimal point and no other.
    std::size_t last_point = n - 1;  // there is one: the divisor is not 0
    while (s[last_point] != '.') --last_point;
    std::string text;
    for (std::size_t j = first_digit; j < n; ++j) {
      if (j == last_point) text += '.';
      if (s[j] != '.') text += static_cast<char>(s[j]);
    }
    return {Verdict::fits, first_digit, std::strtod(text.c_str(), nullptr)};
  }
  if (divisor != 0.0) value /= divisor;
  return {Verdict::fits, first_digit, value};
}

bool same(const NameScan& a, const NameScan& b) {
  if (a.verdict != b.verdict) return false;
  if (a.verdict != Verdict::fits) return true;
  return a.stem_length == b.stem_length &&
         std::memcmp(&a.value, &b.value, sizeof a.value) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t reference_length = data[0] % size;
  const char* reference = reinterpret_cast<const char*>(data + 1);
  const char* name = reference + reference_length;
  const std::size_t name_length = size - 1 - reference_length;

  const NameScan scanned = calvorn::scan_name(name, name_length);
  if (!same(scanned, model(reinterpret_cast<const unsigned char*>(name), name_length)))
    std::abort();

  const NameScan ref = calvorn::scan_name(reference, reference_length);
  if (ref.verdict == Verdict::fits) {
    NameScan expected = scanned;
    if (expected.verdict == Verdict::fits &&
        (expected.stem_length != ref.stem_length ||
         std::memcmp(name, reference, ref.stem_length) != 0))
      expected.verdict = Verdict::stem_differs;
    const NameScan member =
        calvorn::scan_family_member(name, name_length, reference, ref.stem_length);
    if (!same(member, expected)) std::abort();
    // The inline fast path a family's loop takes first, on strings as R holds
    // them (ending in a NUL, holding none): when it claims the name, it must
    // agree with the full scan.
    if (std::memchr(name, '\0', name_length) == nullptr &&
        std::memchr(reference, '\0', ref.stem_length) == nullptr) {
      const std::string terminated(name, name_length);
      double value = 0.0;
      const std::size_t plain = calvorn::scan_plain_member(terminated.c_str(), reference,
                                                           ref.stem_length, &value);
      if (plain != 0 &&
          (plain != name_length ||
           !same(NameScan{Verdict::fits, ref.stem_length, value}, expected)))
        std::abort();
    }
  }
  return 0;
}
