// Latency from a 720p frame's intake by the encoder controller to its
// encoder's Encode call on "EncoderQueue", beside the two costs under it: a
// bare task-queue post round trip and a memcpy of the same I420 frame.

#include <string.h>

#include <memory>
#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/modules/video_coding/test/fake_video_codecs.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/task_queue.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/video/send_statistics_proxy.h"
#include "webrtc/video/vie_encoder.h"

namespace webrtc {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFrameIntervalMs = 33;
constexpr int kWaitMs = 5000;

// Signals every Encode call.
class SignallingEncoder : public FakeVideoEncoder {
 public:
  SignallingEncoder() : FakeVideoEncoder(&counts_) {}
  int32_t Encode(const VideoFrame& frame, const CodecSpecificFrameInfo* info,
                 const std::vector<VideoFrameType>* types) override {
    encoded_.Set();
    return FakeVideoEncoder::Encode(frame, info, types);
  }
  bool Wait() { return encoded_.Wait(kWaitMs); }

 private:
  FakeCodecCounts counts_;
  rtc::Event encoded_{false, false};
};

class Layer720p : public VideoStreamFactoryInterface {
 public:
  std::vector<VideoStreamLayer> CreateEncoderStreams(int width, int height, size_t) override {
    VideoStreamLayer layer;
    layer.width = static_cast<size_t>(width);
    layer.height = static_cast<size_t>(height);
    layer.max_framerate = 30;
    layer.min_bitrate_bps = 300000;
    layer.target_bitrate_bps = 2000000;
    layer.max_bitrate_bps = 2500000;
    layer.max_qp = 51;
    return {layer};
  }
};

rtc::scoped_refptr<I420Buffer> Frame720p() {
  rtc::scoped_refptr<I420Buffer> buffer = I420Buffer::Create(kWidth, kHeight);
  I420Buffer::SetBlack(buffer.get());
  return buffer;
}

void BM_TaskQueuePostRoundTrip(benchmark::State& state) {
  rtc::TaskQueue queue("EncoderQueue");
  rtc::Event done(false, false);
  for (auto _ : state) {
    queue.PostTask([&done] { done.Set(); });
    done.Wait(rtc::Event::kForever);
  }
}
BENCHMARK(BM_TaskQueuePostRoundTrip);

void BM_Memcpy720pI420(benchmark::State& state) {
  const size_t size = kWidth * kHeight * 3 / 2;
  std::vector<uint8_t> source(size, 16);
  std::vector<uint8_t> destination(size);
  for (auto _ : state) {
    memcpy(destination.data(), source.data(), size);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_Memcpy720pI420);

// OnFrame to Encode for one 720p frame at a time, so no frame waits behind
// another and none is dropped.
void BM_FrameIntakeToEncode720p(benchmark::State& state) {
  Clock* clock = Clock::GetRealTimeClock();
  SendStatisticsProxy stats(clock, SendStatisticsProxy::Config(), SendStatisticsProxy::ContentType::kRealtimeVideo);
  SignallingEncoder encoder;
  ViEEncoder::EncoderSettings settings;
  settings.payload_name = "H264";
  settings.payload_type = 125;
  settings.encoder = &encoder;
  ViEEncoder vie_encoder(clock, 1, &stats, settings, nullptr, nullptr, EncoderAdaptation::Switches());
  VideoEncoderSettings config;
  config.video_stream_factory = new rtc::RefCountedObject<Layer720p>();
  config.number_of_streams = 1;
  config.max_bitrate_bps = 2500000;
  vie_encoder.ConfigureEncoder(std::move(config), 1200, true);
  vie_encoder.OnBitrateUpdated(2000000, 0, 0, false, 20);
  VideoFrame frame(Frame720p(), kVideoRotation_0, 0);
  int64_t ntp_ms = clock->CurrentNtpInMilliseconds();
  for (auto _ : state) {
    ntp_ms += kFrameIntervalMs;
    frame.set_ntp_time_ms(ntp_ms);
    vie_encoder.OnFrame(frame);
    if (!encoder.Wait()) {
      state.SkipWithError("frame not encoded");
      break;
    }
  }
  vie_encoder.Stop();
}
BENCHMARK(BM_FrameIntakeToEncode720p);

}  // namespace
}  // namespace webrtc
