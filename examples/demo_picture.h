// The demo's pictures: a moving pattern that carries, at the middle of its
// top edge, a block code of its frame number and of the millisecond it was
// pushed, so that the other participant names each picture it receives,
// draws what was pushed as it, and tells how long it took.
//
// The code is four rows of 16 cells, each cell 1/40 of the picture's width
// (16 pixels at 640): the number's 16 bits, their complement, the push
// time's low 16 bits (CLOCK_MONOTONIC milliseconds), their complement; a
// cell is black for 0, white for 1. Cells scale with the picture, so the
// code reads after a sender's rescale to another size of the same aspect.
#ifndef EXAMPLES_DEMO_PICTURE_H_
#define EXAMPLES_DEMO_PICTURE_H_

#include <math.h>
#include <stdint.h>
#include <string.h>
#include <time.h>

#include <vector>

namespace demo {

constexpr int kCodeBits = 16;
constexpr int kCodeRows = 4;
constexpr uint8_t kBlack = 16;
constexpr uint8_t kWhite = 235;

inline uint32_t MonotonicMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

inline int CellSize(int width) { return width / 40 > 0 ? width / 40 : 1; }

// Bytes of a packed I420 picture.
inline size_t I420Size(int width, int height) {
  return static_cast<size_t>(width) * height + 2 * static_cast<size_t>(width / 2) * (height / 2);
}

// The pattern of frame `number` pushed at pushed_width x pushed_height, drawn
// at width x height (even; the pushed picture rescaled): diagonal luma bars
// that shift every frame, chroma that turns slowly; no code yet.
inline void DrawPattern(int width, int height, int pushed_width, int pushed_height,
                        uint32_t number, uint8_t* i420) {
  uint8_t* u = i420 + static_cast<size_t>(width) * height;
  uint8_t* v = u + (width / 2) * (height / 2);
  const double scale_x = static_cast<double>(pushed_width) / width;
  const double scale_y = static_cast<double>(pushed_height) / height;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const int at = static_cast<int>(column * scale_x + row * scale_y) + static_cast<int>(number) * 4;
      i420[static_cast<size_t>(row) * width + column] = (at / 32) % 2 ? 200 : 40;
    }
  }
  memset(u, static_cast<uint8_t>(128 + 60 * sin(number * 0.05)), (width / 2) * (height / 2));
  memset(v, static_cast<uint8_t>(128 + 60 * cos(number * 0.05)), (width / 2) * (height / 2));
}

// The code's rows: number, ~number, pushed_ms, ~pushed_ms.
inline void StampCode(int width, uint16_t number, uint16_t pushed_ms, uint8_t* i420) {
  const uint16_t rows[kCodeRows] = {number, static_cast<uint16_t>(~number), pushed_ms,
                                    static_cast<uint16_t>(~pushed_ms)};
  const int cell = CellSize(width), left = (width - kCodeBits * cell) / 2;
  for (int r = 0; r < kCodeRows; ++r) {
    for (int bit = 0; bit < kCodeBits; ++bit) {
      const uint8_t luma = (rows[r] >> (kCodeBits - 1 - bit)) & 1 ? kWhite : kBlack;
      for (int y = r * cell; y < (r + 1) * cell; ++y)
        memset(i420 + static_cast<size_t>(y) * width + left + bit * cell, luma, cell);
    }
  }
}

struct Code {
  uint16_t number = 0;
  uint16_t pushed_ms = 0;
};

// The code of a received picture; false when it does not check.
inline bool ReadCode(const uint8_t* i420, int width, int height, Code* code) {
  const int cell = CellSize(width), left = (width - kCodeBits * cell) / 2;
  if (kCodeRows * cell > height || left < 0) return false;
  uint16_t rows[kCodeRows] = {};
  for (int r = 0; r < kCodeRows; ++r) {
    for (int bit = 0; bit < kCodeBits; ++bit) {
      long sum = 0, count = 0;
      for (int y = r * cell + cell / 4; y < r * cell + 3 * cell / 4; ++y) {
        for (int x = left + bit * cell + cell / 4; x < left + bit * cell + 3 * cell / 4; ++x, ++count)
          sum += i420[static_cast<size_t>(y) * width + x];
      }
      if (count == 0) return false;
      rows[r] = static_cast<uint16_t>(rows[r] << 1 | (sum / count > (kBlack + kWhite) / 2));
    }
  }
  if (static_cast<uint16_t>(~rows[1]) != rows[0] || static_cast<uint16_t>(~rows[3]) != rows[2])
    return false;
  code->number = rows[0];
  code->pushed_ms = rows[2];
  return true;
}

// The luma PSNR of a received picture against frame `number` of the pattern
// pushed at pushed_width x pushed_height, drawn at the received size with its
// code (what the other pushed, at what was seen).
inline double LumaPsnr(const uint8_t* i420, int width, int height, int pushed_width,
                       int pushed_height, const Code& code, std::vector<uint8_t>* scratch) {
  scratch->resize(I420Size(width, height));
  DrawPattern(width, height, pushed_width, pushed_height, code.number, scratch->data());
  StampCode(width, code.number, code.pushed_ms, scratch->data());
  double error = 0;
  const size_t pixels = static_cast<size_t>(width) * height;
  for (size_t i = 0; i < pixels; ++i) {
    const double d = static_cast<double>(i420[i]) - (*scratch)[i];
    error += d * d;
  }
  return error > 0 ? 10 * log10(255.0 * 255.0 * pixels / error) : 99.0;
}

// The size of a received I420 picture of `bytes` at the aspect `aspect`
// (width / height) both participants push; false when none fits.
inline bool PictureSize(size_t bytes, double aspect, int* width, int* height) {
  const int guess = static_cast<int>(lround(sqrt(bytes / 1.5 * aspect)));
  for (int w = (guess - 8) / 2 * 2; w <= guess + 8; w += 2) {
    if (w < 2) continue;
    for (int h = static_cast<int>(w / aspect) / 2 * 2 - 16; h <= w / aspect + 16; h += 2) {
      if (h >= 2 && I420Size(w, h) == bytes) {
        *width = w;
        *height = h;
        return true;
      }
    }
  }
  return false;
}

}  // namespace demo

#endif  // EXAMPLES_DEMO_PICTURE_H_
