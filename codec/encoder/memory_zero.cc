/*
 * Zeroes a block with memset, after a check that keeps a negative size from turning into a huge
 * size_t.
 */
#include "codec/encoder/memory_zero.h"

#include <string.h>

namespace wels {

void WelsSetMemZero_c(void* block, int32_t size) {
  if (size > 0) memset(block, 0, static_cast<size_t>(size));
}

}  // namespace wels
