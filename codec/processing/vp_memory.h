#ifndef CODEC_PROCESSING_VP_MEMORY_H_
#define CODEC_PROCESSING_VP_MEMORY_H_

// The buffers of the framework's methods: zero-filled, 16-byte aligned, the
// block's own address and the length kept just before the returned one.

#include <stdint.h>

namespace WelsVP {

// Null when the allocation fails.
void* VpMalloc(uint32_t size);
// Null is ignored.
void VpFree(void* p);

}  // namespace WelsVP

#endif  // CODEC_PROCESSING_VP_MEMORY_H_
