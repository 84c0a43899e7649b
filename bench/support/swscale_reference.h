// libswscale as the reference beside our own conversions and scalers: times
// sws_scale from the given planes into an I420 picture of `destination`'s size.
#ifndef BENCH_SUPPORT_SWSCALE_REFERENCE_H_
#define BENCH_SUPPORT_SWSCALE_REFERENCE_H_

#include <benchmark/benchmark.h>

#include <cstdint>

extern "C" {
#include <libswscale/swscale.h>
}

#include "webrtc/api/video/i420_buffer.h"

namespace kiv_bench {

// `source_width` x `source_height` in `format` at `planes`/`strides` (the
// crop's first sample when it is a crop) to yuv420p at the destination size.
inline void TimeSwscaleToI420(benchmark::State& state, int source_width, int source_height,
                              AVPixelFormat format, const uint8_t* const planes[],
                              const int strides[], int destination_width,
                              int destination_height, int flags) {
  SwsContext* context = sws_getContext(source_width, source_height, format, destination_width,
                                       destination_height, AV_PIX_FMT_YUV420P, flags, nullptr,
                                       nullptr, nullptr);
  rtc::scoped_refptr<webrtc::I420Buffer> output =
      webrtc::I420Buffer::Create(destination_width, destination_height);
  uint8_t* dst_planes[3] = {output->MutableDataY(), output->MutableDataU(), output->MutableDataV()};
  int dst_strides[3] = {output->StrideY(), output->StrideU(), output->StrideV()};
  for (auto _ : state) {
    sws_scale(context, planes, strides, 0, source_height, dst_planes, dst_strides);
    benchmark::ClobberMemory();
  }
  sws_freeContext(context);
}

}  // namespace kiv_bench

#endif  // BENCH_SUPPORT_SWSCALE_REFERENCE_H_
