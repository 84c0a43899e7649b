#ifndef CODEC_COMMON_UTILS_H_
#define CODEC_COMMON_UTILS_H_

// Small helpers of the codec: PSNR, bounded text, files and time.

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>

namespace wels {

// PSNR of two 8-bit planes: 99.99 when equal (or no rows), -1.0 when either
// plane is null. The sum of squared differences is kept in 64 bits.
float WelsCalcPsnr(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b, int32_t width,
                   int32_t height);

// vsnprintf semantics: always terminated; the count vsnprintf returns.
int32_t WelsFormatText(char* buffer, int32_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int32_t WelsFormatTextV(char* buffer, int32_t size, const char* format, va_list args);
// Copies at most size - 1 characters and terminates.
int32_t WelsCopyText(char* dst, int32_t size, const char* src);
// Appends while the current length is below size, with the same bound.
int32_t WelsAppendText(char* dst, int32_t size, const char* src);

FILE* WelsFileOpen(const char* path, const char* mode);
// Flushes a non-null file, then closes it.
int32_t WelsFileClose(FILE* file);
int32_t WelsFileWrite(const void* buffer, int32_t size, int32_t count, FILE* file);
int32_t WelsFileSeek(FILE* file, int64_t offset, int32_t whence);
int32_t WelsFileFlush(FILE* file);

struct SWelsTime {
  int64_t time;  // seconds
  uint16_t millitm;
};
// -1 when the wall clock cannot be read.
int32_t WelsTimeNow(SWelsTime* now);
// Local time with a strftime pattern; an empty text when nothing fits.
int32_t WelsFormatTime(char* buffer, int32_t size, const char* pattern, const SWelsTime* time);
int32_t WelsTimeMillis(const SWelsTime* time);

}  // namespace wels

#endif  // CODEC_COMMON_UTILS_H_
