#ifndef UA_RECORDER_CHUNK_MIX_H_
#define UA_RECORDER_CHUNK_MIX_H_

#include <stddef.h>
#include <stdint.h>

// out = capture + render for each 16-bit little-endian sample of the chunks,
// clamped to [-32768, 32767]; `bytes` of each.
void MixChunk(const uint8_t* capture, const uint8_t* render, size_t bytes, uint8_t* out);

#endif  // UA_RECORDER_CHUNK_MIX_H_
