#ifndef CODEC_COMMON_KEPT_STRIDE_H_
#define CODEC_COMMON_KEPT_STRIDE_H_

// A multiple of a row stride that the compiler keeps as computed. Unrolled
// row copies address a row at a pointer plus such a multiple, which costs
// no instruction; from a plain multiple the compiler derives each row's
// pointer from the row before by an add of its own.

#include <stdint.h>

namespace wels {
// Internal linkage: files built for different instruction sets each keep
// their own copy, so that a form never calls another set's out-of-line one.
namespace {

inline intptr_t KeptStride(intptr_t stride) {
  __asm__("" : "+r"(stride));
  return stride;
}

}  // namespace
}  // namespace wels

#endif  // CODEC_COMMON_KEPT_STRIDE_H_
