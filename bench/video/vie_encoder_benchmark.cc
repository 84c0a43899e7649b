// Latency from a 720p frame's intake by the encoder controller to its
// encoder's Encode call on "EncoderQueue", beside the two costs under it: a
// bare task-queue post round trip and a memcpy of the same I420 frame. And
// from an encoded 720p picture handed to a call's send stream (the
// encoder's callback) to its last paced packet at the transport, beside a
// memcpy of the picture's bytes.

#include <string.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/api/call/transport.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/call/call.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_fragmentation_header.h"
#include "webrtc/modules/video_coding/rtp_video_header.h"
#include "webrtc/modules/video_coding/test/fake_video_codecs.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/task_queue.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/video/send_statistics_proxy.h"
#include "webrtc/video/vie_encoder.h"

namespace webrtc {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFrameIntervalMs = 33;
constexpr int kWaitMs = 5000;
// A dropped frame gives no packet: the next one is pushed after this.
constexpr int kPacketWaitMs = 500;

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

// A 720p predicted picture as our encoder hands it on: eight slices of
// 1250 bytes, each behind a four-byte start code.
constexpr int kSlices = 8;
constexpr size_t kSliceBytes = 1250;
constexpr size_t kPictureBytes = kSlices * (4 + kSliceBytes);

void BM_MemcpyEncodedPicture720p(benchmark::State& state) {
  std::vector<uint8_t> source(kPictureBytes, 0x55);
  std::vector<uint8_t> destination(kPictureBytes);
  for (auto _ : state) {
    memcpy(destination.data(), source.data(), kPictureBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPictureBytes));
}
BENCHMARK(BM_MemcpyEncodedPicture720p);

// Hands the same predicted picture to the send stream for every frame, and
// notes when it did.
class PictureEncoder : public FakeVideoEncoder {
 public:
  PictureEncoder() : FakeVideoEncoder(&counts_), picture_(kPictureBytes, 0x55) {
    fragmentation_.VerifyAndAllocateFragmentationHeader(kSlices);
    fragmentation_.fragmentation_count = kSlices;
    for (int i = 0; i < kSlices; ++i) {
      const size_t start = i * (4 + kSliceBytes);
      picture_[start] = picture_[start + 1] = picture_[start + 2] = 0;
      picture_[start + 3] = 1;
      picture_[start + 4] = 0x41;  // A non-IDR slice.
      fragmentation_.fragmentation_offset[i] = start + 4;
      fragmentation_.fragmentation_length[i] = kSliceBytes;
    }
  }
  int32_t Encode(const VideoFrame& frame, const CodecSpecificFrameInfo*,
                 const std::vector<VideoFrameType>*) override {
    const EncodedVideoImage image = EncodedImageOf(frame, picture_.data(), kPictureBytes, kWidth, kHeight);
    CodecSpecificFrameInfo info;
    info.codec_type = kVideoCodecH264;
    info.h264.packetization_mode = static_cast<int>(H264PacketizationMode::NonInterleaved);
    info.h264.tid = 3;
    info.h264.picture_id = static_cast<uint16_t>(++picture_id_ & 0x7FFF);
    handed_us_.store(rtc::TimeMicros());
    callback->Encoded(image, &info, &fragmentation_);
    return kVideoCodecOk;
  }
  int64_t handed_us() const { return handed_us_.load(); }

 private:
  FakeCodecCounts counts_;
  std::vector<uint8_t> picture_;
  RTPFragmentationHeader fragmentation_;
  uint16_t picture_id_ = 0;
  std::atomic<int64_t> handed_us_{0};
};

// Notes when a frame's last (marked) packet leaves the pacer.
class MarkerTransport : public Transport {
 public:
  bool SendRtp(const uint8_t* data, size_t length, const PacketOptions&) override {
    if (length >= 12 && (data[1] & 0x80) != 0) {
      last_packet_us_.store(rtc::TimeMicros());
      marked_.Set();
    }
    return true;
  }
  bool SendRtcp(const uint8_t*, size_t) override { return true; }
  bool Wait() { return marked_.Wait(kPacketWaitMs); }
  int64_t last_packet_us() const { return last_packet_us_.load(); }

 private:
  rtc::Event marked_{false, false};
  std::atomic<int64_t> last_packet_us_{0};
};

// A camera's source for the send stream: the frames the benchmark pushes.
class PushedFrames : public rtc::VideoSourceInterface<VideoFrame> {
 public:
  void AddOrUpdateSink(rtc::VideoSinkInterface<VideoFrame>* sink, const rtc::VideoSinkWants&) override {
    sink_.store(sink);
  }
  void RemoveSink(rtc::VideoSinkInterface<VideoFrame>*) override { sink_.store(nullptr); }
  bool Push(const VideoFrame& frame) {
    rtc::VideoSinkInterface<VideoFrame>* sink = sink_.load();
    if (sink != nullptr) sink->OnFrame(frame);
    return sink != nullptr;
  }

 private:
  std::atomic<rtc::VideoSinkInterface<VideoFrame>*> sink_{nullptr};
};

// One picture every 33 ms of real time (the pacer's budget is a camera's):
// the time from the encoder's callback to the picture's last packet at the
// transport, through the payload router, the RTP video sender, the packet
// history and the pacer on "PacerThread".
void BM_EncodedImageToPacedPackets720p(benchmark::State& state) {
  std::unique_ptr<CallFactoryInterface> factory = CreateCallFactory(CallFactoryServices());
  Call::Config call_config;
  call_config.bitrate_config.start_bitrate_bps = 2000000;
  call_config.bitrate_config.max_bitrate_bps = 2500000;
  std::unique_ptr<Call> call = factory->CreateCall(call_config);
  call->SetMediaNetworkState(CallMediaType::kVideo, 0);
  PictureEncoder encoder;
  MarkerTransport transport;
  PushedFrames source;
  VideoSendStream::Config config;
  config.encoder_settings.payload_name = "H264";
  config.encoder_settings.payload_type = 96;
  config.encoder_settings.encoder = &encoder;
  config.rtp.ssrcs = {0x51DE0001};
  config.rtp.nack.rtp_history_ms = 1000;
  config.send_transport = &transport;
  config.track_label = "quorix_video_camera_large";
  VideoEncoderSettings encoder_config;
  encoder_config.video_stream_factory = new rtc::RefCountedObject<Layer720p>();
  encoder_config.number_of_streams = 1;
  encoder_config.max_bitrate_bps = 2500000;
  VideoSendStream* stream = call->CreateVideoSendStream(std::move(config), std::move(encoder_config));
  stream->SetSource(&source, VideoDegradationPreference::kMaintainResolution);
  stream->Start();

  const rtc::scoped_refptr<I420Buffer> buffer = Frame720p();
  int64_t ntp_ms = Clock::GetRealTimeClock()->CurrentNtpInMilliseconds();
  for (auto _ : state) {
    const int64_t start_us = rtc::TimeMicros();
    // The controller drops the first frames until the allocator's rate
    // arrives: a later frame follows each (a frame of the same NTP time
    // would be dropped as old).
    bool sent = false;
    for (int attempt = 0; attempt < 20 && !sent; ++attempt) {
      VideoFrame frame(buffer, kVideoRotation_0, rtc::TimeMicros());
      ntp_ms += kFrameIntervalMs;
      frame.set_ntp_time_ms(ntp_ms);
      if (source.Push(frame)) sent = transport.Wait();
    }
    if (!sent) {
      state.SkipWithError("no paced packets");
      break;
    }
    state.SetIterationTime((transport.last_packet_us() - encoder.handed_us()) / 1e6);
    const int64_t left_us = start_us + kFrameIntervalMs * 1000 - rtc::TimeMicros();
    if (left_us > 0) std::this_thread::sleep_for(std::chrono::microseconds(left_us));
  }
  call->DestroyVideoSendStream(stream);
}
BENCHMARK(BM_EncodedImageToPacedPackets720p)->UseManualTime()->Iterations(150);

}  // namespace
}  // namespace webrtc
