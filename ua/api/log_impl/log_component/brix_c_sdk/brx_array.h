#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_ARRAY_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_ARRAY_H_

#include <stdint.h>

// Growable array of fixed-size elements, zeroed.
struct brx_array {
  void* elts;
  int32_t nelts;
  int32_t size;
  int32_t nalloc;
};

// Room for `count` (at least 1) elements of `size` bytes.
brx_array* brx_array_create(int count, int size);
void brx_array_free(brx_array* a);
// Storage of a new zeroed last element; null when the array cannot grow.
void* brx_array_push(brx_array* a);
// The last element, removed; null when empty. Valid until the next push.
void* brx_array_pop(brx_array* a);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_ARRAY_H_
