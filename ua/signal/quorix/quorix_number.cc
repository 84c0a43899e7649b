#include "ua/signal/quorix/quorix_number.h"

bool QuorixInt32FromDouble(double number, int32_t* out) {
  // Comparing before truncating lets -2147483648.9 and 2147483647.9 through,
  // which truncate into range; NaN fails every comparison.
  if (!(number > -2147483649.0 && number < 2147483648.0))
    return false;
  *out = static_cast<int32_t>(number);
  return true;
}

bool QuorixUint64FromDouble(double number, uint64_t* out) {
  if (!(number >= -9223372036854775808.0 && number < 18446744073709551616.0))
    return false;
  if (number < 0)
    *out = static_cast<uint64_t>(static_cast<int64_t>(number));
  else
    *out = static_cast<uint64_t>(number);
  return true;
}
