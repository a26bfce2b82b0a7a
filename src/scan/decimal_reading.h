// Reading a numeric part as a decimal number, correctly rounded. The name
// scan folds digits by multiply-and-add, which is its specified rounding; this
// is only its way out where that fold has no answer (a divisor beyond the
// range of doubles). No R objects, no allocation.
#ifndef CALVORN_DECIMAL_READING_H
#define CALVORN_DECIMAL_READING_H

#include <cstddef>

#include "visibility.h"

namespace calvorn {

// s[0..length) holds only digits and points. Its value with the last point as
// the decimal point (all digits when there is none), correctly rounded to
// double in any locale: "1.2.05" reads as 12.05.
CALVORN_INTERNAL double read_decimal(const unsigned char* s, std::size_t length);

}  // namespace calvorn

#endif
