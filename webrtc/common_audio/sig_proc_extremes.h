#ifndef WEBRTC_COMMON_AUDIO_SIG_PROC_EXTREMES_H_
#define WEBRTC_COMMON_AUDIO_SIG_PROC_EXTREMES_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// Portable forms of the dispatched extremes (sig_proc_init.h calls them
// through the table).
int16_t SigProcMaxAbsValue16C(const int16_t* vector, size_t length);
int32_t SigProcMaxAbsValue32C(const int32_t* vector, size_t length);
int16_t SigProcMaxValue16C(const int16_t* vector, size_t length);
int32_t SigProcMaxValue32C(const int32_t* vector, size_t length);
int16_t SigProcMinValue16C(const int16_t* vector, size_t length);
int32_t SigProcMinValue32C(const int32_t* vector, size_t length);

// SSE2 forms, bit-exact with the portable ones.
int16_t SigProcMaxAbsValue16Sse2(const int16_t* vector, size_t length);
int16_t SigProcMaxValue16Sse2(const int16_t* vector, size_t length);
int16_t SigProcMinValue16Sse2(const int16_t* vector, size_t length);

// Index of the first largest value; 0 when empty.
size_t SigProcMaxIndex16(const int16_t* vector, size_t length);
size_t SigProcMaxIndex32(const int32_t* vector, size_t length);

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_SIG_PROC_EXTREMES_H_
