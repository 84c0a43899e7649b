#ifndef UA_SIGNAL_QUORIX_QUORIX_NUMBER_H_
#define UA_SIGNAL_QUORIX_QUORIX_NUMBER_H_

#include <cstdint>

// Server numbers arrive as doubles. A plain cast of a double outside the
// target's range (1e300, -inf, nan) is undefined behaviour, so each
// conversion checks the range first and refuses what does not fit; the
// reader then treats the member as absent (or 0 inside list entries).

// Truncates toward zero; false for non-finite values and those outside int32.
bool QuorixInt32FromDouble(double number, int32_t* out);
// Truncates toward zero; a negative value wraps modulo 2^64 (-1 reads as
// 18446744073709551615). False for non-finite values, values at or above
// 2^64 and values below -2^63.
bool QuorixUint64FromDouble(double number, uint64_t* out);

#endif  // UA_SIGNAL_QUORIX_QUORIX_NUMBER_H_
