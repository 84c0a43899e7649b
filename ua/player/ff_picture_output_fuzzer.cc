// Picture geometry from the input (size, line alignment, sample aspect
// ratio, pixel format) through the output builder.
#include <cstdlib>
#include <cstring>

#include "ua/player/ff_picture_output.h"

// Bytes 0 to 9 choose the geometry, hence the minimum of ten.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10)
    return 0;
  static const AVPixelFormat kFormats[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV422P,
                                           AV_PIX_FMT_YUV444P, AV_PIX_FMT_NV12,
                                           AV_PIX_FMT_NV21,    AV_PIX_FMT_YUVJ420P,
                                           AV_PIX_FMT_GRAY8,   AV_PIX_FMT_RGB24};
  AVFrame* frame = av_frame_alloc();
  frame->width = 1 + (data[0] | (data[1] & 0x3) << 8);   // 1..1024
  frame->height = 1 + (data[2] | (data[3] & 0x3) << 8);
  frame->format = kFormats[data[4] % (sizeof(kFormats) / sizeof(kFormats[0]))];
  // Two little-endian 16-bit values, 0 to 65535 each, so unknown ratios (a zero) and extreme ones
  // both occur.
  AVRational sar{static_cast<int>(data[5] | data[6] << 8), static_cast<int>(data[7] | data[8] << 8)};
  // Gives a power of two from 1 to 64, which varies the padding at the end of each line.
  int align = 1 << (data[9] % 7);
  if (av_frame_get_buffer(frame, align) == 0) {
    // av_frame_get_buffer leaves the memory unset, so the planes are filled before anything reads
    // them.
    for (int plane = 0; plane < 4 && frame->buf[plane]; ++plane)
      memset(frame->buf[plane]->data, data[plane % size], frame->buf[plane]->size);
    PictureOutput out = BuildPictureOutput(frame, sar);
    if (out.frame.data) {
      // Every byte the size promises is there.
      volatile uint8_t sink = out.frame.data[out.frame.size - 1];
      (void)sink;
      // The block came from malloc and belongs to the caller, apart from the frame.
      free(out.frame.data);
    }
  }
  av_frame_free(&frame);
  return 0;
}
