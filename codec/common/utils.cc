/*
 * Implements the codec's helpers for picture difference, bounded text, files and time. The text
 * functions share one rule: a null buffer or a size below 1 gives 0 and writes nothing, otherwise
 * the result is terminated within the size. Appending is built on copying, and the variadic
 * formatter on the va_list one.
 */
#include "codec/common/utils.h"

#include <math.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

namespace wels {

float WelsCalcPsnr(const uint8_t* a, int32_t stride_a, const uint8_t* b, int32_t stride_b, int32_t width,
                   int32_t height) {
  if (a == nullptr || b == nullptr) return -1.0f;
  // 64 bits: a 1080p pair of opposite planes sums to 1.3e11.
  uint64_t sum = 0;
  for (int32_t y = 0; y < height; ++y) {
    // The row offset is computed at pointer width, so a large plane does not overflow 32 bits.
    const uint8_t* row_a = a + static_cast<intptr_t>(y) * stride_a;
    const uint8_t* row_b = b + static_cast<intptr_t>(y) * stride_b;
    for (int32_t x = 0; x < width; ++x) {
      const int32_t d = row_a[x] - row_b[x];
      sum += static_cast<uint32_t>(d * d);
    }
  }
  if (sum == 0) return 99.99f;
  // The leading doubles keep width * height out of integer arithmetic.
  return static_cast<float>(10.0 * log10(255.0 * 255.0 * width * height / static_cast<double>(sum)));
}

int32_t WelsFormatTextV(char* buffer, int32_t size, const char* format, va_list args) {
  if (buffer == nullptr || size <= 0) return 0;
  const int32_t count = vsnprintf(buffer, size, format, args);
  buffer[size - 1] = '\0';
  // This can exceed what was stored: ten digits into 8 bytes return 10, with seven kept.
  return count;
}

int32_t WelsFormatText(char* buffer, int32_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int32_t count = WelsFormatTextV(buffer, size, format, args);
  va_end(args);
  return count;
}

int32_t WelsCopyText(char* dst, int32_t size, const char* src) {
  if (dst == nullptr || size <= 0) return 0;
  strncpy(dst, src, size);
  // strncpy leaves no terminator when src has size or more characters.
  dst[size - 1] = '\0';
  return static_cast<int32_t>(strlen(dst));
}

int32_t WelsAppendText(char* dst, int32_t size, const char* src) {
  if (dst == nullptr || size <= 0) return 0;
  const int32_t length = static_cast<int32_t>(strnlen(dst, size));
  // With "ab" in 8 bytes, 6 remain: five characters and the terminator. An unterminated dst gives
  // length == size and is left as it is.
  if (length < size) WelsCopyText(dst + length, size - length, src);
  return static_cast<int32_t>(strnlen(dst, size));
}

FILE* WelsFileOpen(const char* path, const char* mode) { return fopen(path, mode); }

int32_t WelsFileClose(FILE* file) {
  if (file == nullptr) return 0;
  fflush(file);
  return fclose(file);
}

int32_t WelsFileWrite(const void* buffer, int32_t size, int32_t count, FILE* file) {
  return static_cast<int32_t>(fwrite(buffer, size, count, file));
}

int32_t WelsFileSeek(FILE* file, int64_t offset, int32_t whence) { return fseeko(file, offset, whence); }

int32_t WelsFileFlush(FILE* file) { return fflush(file); }

int32_t WelsTimeNow(SWelsTime* now) {
  struct timeval tv;
  if (gettimeofday(&tv, nullptr) != 0) return -1;
  now->time = tv.tv_sec;
  now->millitm = static_cast<uint16_t>(tv.tv_usec / 1000);
  return 0;
}

int32_t WelsFormatTime(char* buffer, int32_t size, const char* pattern, const SWelsTime* time) {
  if (buffer == nullptr || size <= 0) return 0;
  const time_t seconds = static_cast<time_t>(time->time);
  struct tm local;
  if (localtime_r(&seconds, &local) == nullptr) {
    buffer[0] = '\0';
    return 0;
  }
  const size_t length = strftime(buffer, size, pattern, &local);
  // After a 0 from strftime the buffer's contents are unspecified, so it is made empty.
  if (length == 0) buffer[0] = '\0';
  return static_cast<int32_t>(length);
}

int32_t WelsTimeMillis(const SWelsTime* time) { return time->millitm; }

}  // namespace wels
