#ifndef WEBRTC_COMMON_AUDIO_SIG_PROC_DIVISION_H_
#define WEBRTC_COMMON_AUDIO_SIG_PROC_DIVISION_H_

#include <stdint.h>

namespace webrtc {

// num / den, unsigned and truncating; 0xFFFFFFFF for den 0.
uint32_t SigProcDivU32ByU16(uint32_t num, uint16_t den);
// num / den truncated toward zero; 0x7FFFFFFF for den 0.
int32_t SigProcDiv32By16(int32_t num, int16_t den);
// The low 16 bits of num / den truncated toward zero; 0x7FFF for den 0.
int16_t SigProcDiv32By16Res16(int32_t num, int16_t den);
// num / den in Q31 for 0 <= num < den, den = den_hi·65536 + den_low·2.
int32_t SigProcDiv32HiLow(int32_t num, int16_t den_hi, int16_t den_low);

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_SIG_PROC_DIVISION_H_
