#ifndef CODEC_ENCODER_PREFETCH_H_
#define CODEC_ENCODER_PREFETCH_H_

// A cache hint for data the encoder reads soon and once.

namespace wels {

// Asks for the cache line of `address` without keeping it in the caches
// (non-temporal). Only a hint: it reads nothing the program sees and never
// faults, whatever the address.
inline void PrefetchAddress(const void* address) { __builtin_prefetch(address, 0, 0); }

}  // namespace wels

#endif  // CODEC_ENCODER_PREFETCH_H_
