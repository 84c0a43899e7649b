// Access units of 1 200, 12 000 and 120 000 bytes through the pass-through
// H.264 decoder (one copy into an encoded-data holder and the slice-QP
// parse per unit) and through the video receiver's DecodeFrame with that
// decoder behind the codec database and the generic decoder, beside memcpy
// of the same bytes.

#include <string.h>

#include <optional>
#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/api/video/encoded_data_holder.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/modules/video_coding/codecs/fakeh264/fake_openh264_decoder_impl.h"
#include "webrtc/modules/video_coding/coding_module/video_receiver.h"
#include "webrtc/modules/video_coding/render_timing.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

// Used both to register the codec and to label each record; the two must agree for the receiver to
// find the decoder.
constexpr uint8_t kPayloadType = 96;

// An IDR slice unit behind a start code, padded to `size` bytes.
std::vector<uint8_t> AccessUnit(size_t size) {
  // `size` must be at least 8, the length of the head copied over the front; the smallest size
  // used is 1200. The filler has no zero bytes, so no second start code can appear and the data
  // stays one unit.
  std::vector<uint8_t> unit(size, 0x5a);
  const uint8_t head[] = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00};
  memcpy(unit.data(), head, sizeof(head));
  return unit;
}

// Returns an image that owns its own copy of the bytes. It is marked as a complete key frame, so
// it can be decoded with no earlier frame.
EncodedVideoImage Image(const std::vector<uint8_t>& unit) {
  EncodedVideoImage image;
  image.buffer.reset(new uint8_t[unit.size()]);
  memcpy(image.buffer.get(), unit.data(), unit.size());
  image.length = unit.size();
  image.capacity = unit.size();
  image.complete = true;
  image.frame_type = VideoFrameType::kKey;
  return image;
}

// The first two Decoded overloads end in the three-argument one, so the holder is released in one
// place whichever of them the decoder calls.
class ReleasingDecodeCallback : public DecodeCompleteCallback {
 public:
  int32_t Decoded(VideoFrame& frame) override {
    Decoded(frame, std::nullopt, std::nullopt);
    return 0;
  }
  int32_t Decoded(VideoFrame& frame, int64_t) override { return Decoded(frame); }
  void Decoded(VideoFrame& frame, std::optional<int32_t>, std::optional<uint8_t>) override {
    // The frame carries a raw pointer to a holder that this callback has to release; skipping that
    // would keep up to 120000 bytes per iteration alive. A frame without encoded data is neither
    // counted nor released.
    if (auto* holder = static_cast<EncodedDataHolder*>(frame.encoded_data())) {
      bytes += frame.encoded_size();
      holder->Release();
    }
  }
  int32_t OnDecodedReferenceFrame(uint64_t) override { return 0; }
  int32_t OnDecodedPictureId(uint64_t) override { return 0; }
  // Sums what actually reached the callback, so the reported throughput covers delivered bytes,
  // not submitted ones.
  int64_t bytes = 0;
};

// Plays the same releasing role at the end of the receiver's path, where frames arrive through
// FrameToRender.
class ReleasingReceiveCallback : public VCMReceiveCallback {
 public:
  int32_t FrameToRender(VideoFrame& frame, std::optional<uint8_t>, uint8_t) override {
    if (auto* holder = static_cast<EncodedDataHolder*>(frame.encoded_data())) {
      bytes += frame.encoded_size();
      holder->Release();
    }
    return 0;
  }
  int32_t ReceivedDecodedReferenceFrame(uint64_t) override { return 0; }
  void OnIncomingPayloadType(int) override {}
  void OnDecoderImplementationName(const char*) override {}
  int64_t bytes = 0;
};

void BM_PassThroughDecode(benchmark::State& state) {
  const std::vector<uint8_t> unit = AccessUnit(static_cast<size_t>(state.range(0)));
  EncodedVideoImage image = Image(unit);
  FakeOpenh264DecoderImpl decoder;
  ReleasingDecodeCallback callback;
  decoder.InitDecode(nullptr, 1);
  // Registered before the first Decode, because the callback is what frees each unit's holder.
  decoder.RegisterDecodeCompleteCallback(&callback);
  int64_t frames = 0;
  for (auto _ : state) {
    // Moves the timestamp on by one frame at 30 fps on the 90 kHz clock, so no two units carry the
    // same time.
    image.timestamp += 3000;
    // A failed unit is not counted. SkipWithError does not leave the loop by itself, hence the
    // break.
    if (decoder.Decode(image, false, nullptr, nullptr, 0) != 0) {
      state.SkipWithError("decode failed");
      break;
    }
    ++frames;
  }
  state.SetItemsProcessed(frames);
  state.SetBytesProcessed(callback.bytes);
}
BENCHMARK(BM_PassThroughDecode)->Arg(1200)->Arg(12000)->Arg(120000);

void BM_ReceiverDecodeFramePassThrough(benchmark::State& state) {
  // This switch is global to the process, so it is set before the receiver gets its codec and
  // cleared after the loop. A decode failure only breaks out of the loop, so the clearing still
  // happens.
  KivGlobalConfig::EnableFake264Decoder(true);
  SimulatedClock clock(int64_t{1000000} * 1000);
  VCMRenderTiming timing(&clock);
  VideoReceiver receiver(&clock, &timing);
  ReleasingReceiveCallback callback;
  receiver.SetReceiveCallback(&callback);
  VideoCodecSettings h264;
  h264.codec_type = kVideoCodecH264;
  h264.payload_type = kPayloadType;
  h264.width = 640;
  h264.height = 360;
  receiver.SetReceiveCodec(&h264, 1, false);
  const std::vector<uint8_t> unit = AccessUnit(static_cast<size_t>(state.range(0)));
  // One record is reused for all iterations, which leaves building the image and copying its bytes
  // outside the timed loop.
  EncodedFrameRecord record;
  record.image = Image(unit);
  record.payload_type = kPayloadType;
  record.codec_type = kVideoCodecH264;
  int64_t frames = 0;
  for (auto _ : state) {
    record.image.timestamp += 3000;
    // The loop does not advance the clock, so this stays 10 ms past the simulated now while the
    // RTP timestamp keeps moving.
    record.render_time_ms = clock.TimeInMilliseconds() + 10;
    if (receiver.DecodeFrame(record) != 0) {
      state.SkipWithError("DecodeFrame failed");
      break;
    }
    ++frames;
  }
  KivGlobalConfig::EnableFake264Decoder(false);
  state.SetItemsProcessed(frames);
  state.SetBytesProcessed(callback.bytes);
}
BENCHMARK(BM_ReceiverDecodeFramePassThrough)->Arg(1200)->Arg(12000)->Arg(120000);

// The reference: one copy of the same bytes per unit.
void BM_MemcpyAccessUnit(benchmark::State& state) {
  const std::vector<uint8_t> unit = AccessUnit(static_cast<size_t>(state.range(0)));
  // Allocated once, so the reference is a bare copy with no allocation per unit.
  std::vector<uint8_t> copy(unit.size());
  int64_t frames = 0;
  for (auto _ : state) {
    memcpy(copy.data(), unit.data(), unit.size());
    // Passing the pointer on keeps the compiler from discarding a copy that nothing reads.
    benchmark::DoNotOptimize(copy.data());
    ++frames;
  }
  state.SetItemsProcessed(frames);
  // Each pass copies the full unit, so 10 passes over 1200 bytes report 12000.
  state.SetBytesProcessed(frames * static_cast<int64_t>(unit.size()));
}
BENCHMARK(BM_MemcpyAccessUnit)->Arg(1200)->Arg(12000)->Arg(120000);

}  // namespace
}  // namespace webrtc
