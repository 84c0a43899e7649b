// Per 1080p frame, over codec cores that hand out canned output (the codec
// itself not run): the decoder wrapper's picture copy into an I420 frame
// with the slice-QP parse, beside memcpy of the picture's bytes; the
// encoder wrapper's output assembly (one image and one fragment per NAL
// unit) and the video sender's AddVideoFrame over that encoder, beside
// memcpy of the coded bytes; the pass-through decoder (one copy into an
// encoded-data holder and the QP parse) and the video receiver's
// DecodeFrame over it beside the same memcpy. The access unit is an x264
// 1080p IDR made at start (x264 and ffmpeg needed). Then the wrapper over
// the real decoder on a whole 1080p stream beside ffmpeg decoding it.

#include <string.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/api/video/encoded_data_holder.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_fragmentation_header.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/modules/video_coding/codecs/h264/h264_encoder_impl.h"
#include "webrtc/modules/video_coding/codecs/fakeh264/fake_openh264_decoder_impl.h"
#include "webrtc/modules/video_coding/codecs/h264/openh264_decoder_impl.h"
#include "webrtc/modules/video_coding/coding_module/video_receiver.h"
#include "webrtc/modules/video_coding/coding_module/video_sender.h"
#include "webrtc/modules/video_coding/render_timing.h"
#include "webrtc/modules/video_coding/test/packet_sequence_builder.h"
#include "webrtc/modules/video_coding/test/scripted_codec_cores.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The first access unit of an x264 1080p stream (SPS, PPS, IDR slices).
const std::vector<uint8_t>& X264KeyUnit() {
  static const std::vector<uint8_t> unit = [] {
    if (!kiv_test::HaveVideoTools()) return std::vector<uint8_t>();
    kiv_test::ScopedTempDir dir("kiv_h264_wrappers_bench_");
    const std::string path = kiv_test::MakeX264Stream(dir.path(), "s.h264", "1920x1080", 1,
                                                      {"--aud", "--profile", "baseline"});
    if (path.empty()) return std::vector<uint8_t>();
    const std::vector<std::vector<uint8_t>> units =
        PacketSequenceBuilder::SplitAtDelimiters(kiv_test::ReadFileBytes(path));
    return units.empty() ? std::vector<uint8_t>() : units[0];
  }();
  return unit;
}

// A decoder core that outputs the same 1080p picture for every unit.
class CannedDecoderCore : public ScriptedDecoderCore {
 public:
  CannedDecoderCore()
      : luma_(static_cast<size_t>(kWidth) * kHeight, 0x40),
        chroma_(static_cast<size_t>(kWidth / 2) * (kHeight / 2), 0x80) {}
  wels::DECODING_STATE DecodeFrameNoDelay(const unsigned char*, int, unsigned char** planes,
                                          wels::SWelsDecBufferInfo* info) override {
    planes[0] = luma_.data();
    planes[1] = chroma_.data();
    planes[2] = chroma_.data();
    info->iBufferStatus = 1;
    info->iWidth = kWidth;
    info->iHeight = kHeight;
    info->iStride[0] = kWidth;
    info->iStride[1] = kWidth / 2;
    return wels::DecodeStatusSuccess;
  }

 private:
  std::vector<uint8_t> luma_;
  std::vector<uint8_t> chroma_;
};

// An encoder core that hands out the same coded access unit every frame:
// its NAL units behind 4-byte start codes in one layer.
class CannedEncoderCore : public ScriptedEncoderCore {
 public:
  explicit CannedEncoderCore(const std::vector<uint8_t>& unit) : step_(ReplayStep(unit)) {
    for (const std::vector<uint8_t>& nal : step_.layers[0]) {
      bytes_.insert(bytes_.end(), nal.begin(), nal.end());
      lengths_.push_back(static_cast<int>(nal.size()));
    }
  }
  int EncodeFrame(const wels::SWelsSourcePicture* picture, wels::SWelsFrameBsInfo* out) override {
    out->eFrameType = step_.frame_type;
    out->iLayerNum = 1;
    wels::SLayerBsInfo& layer = out->sLayerInfo[0];
    layer.uiTemporalId = 0;
    layer.uiLayerType = 1;
    layer.eFrameType = step_.frame_type;
    layer.iNalCount = static_cast<int>(lengths_.size());
    layer.pNalLengthInByte = lengths_.data();
    layer.pBsBuf = bytes_.data();
    layer.iPoc = 0;
    layer.iRefPoc = -1;
    out->iFrameSizeInBytes = static_cast<int>(bytes_.size());
    out->uiTimeStamp = picture->uiTimeStamp;
    return 0;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  Step step_;
  std::vector<uint8_t> bytes_;
  std::vector<int> lengths_;
};

class CountingDecodeCallback : public DecodeCompleteCallback {
 public:
  int32_t Decoded(VideoFrame&) override { return 0; }
  int32_t Decoded(VideoFrame&, int64_t) override { return 0; }
  void Decoded(VideoFrame& frame, std::optional<int32_t>, std::optional<uint8_t> qp) override {
    ++frames;
    if (auto* holder = static_cast<EncodedDataHolder*>(frame.encoded_data())) holder->Release();
    if (qp) last_qp = *qp;
  }
  int32_t OnDecodedReferenceFrame(uint64_t) override { return 0; }
  int32_t OnDecodedPictureId(uint64_t) override { return 0; }
  int64_t frames = 0;
  int last_qp = -1;
};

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

class CountingEncodeCallback : public EncodeCompleteCallback {
 public:
  Result Encoded(const EncodedVideoImage& image, const CodecSpecificFrameInfo*,
                 const RTPFragmentationHeader* fragmentation) override {
    bytes += static_cast<int64_t>(image.length);
    if (fragmentation) fragments += fragmentation->fragmentation_count;
    return Result();
  }
  int64_t bytes = 0;
  int64_t fragments = 0;
};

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

VideoCodecSettings Settings() {
  VideoCodecSettings settings;
  settings.codec_type = kVideoCodecH264;
  strcpy(settings.payload_name, "H264");
  settings.payload_type = 100;
  settings.width = kWidth;
  settings.height = kHeight;
  settings.max_framerate = 30;
  settings.start_bitrate_kbps = 40000;
  settings.max_bitrate_kbps = 60000;
  settings.codec_specific.H264.key_frame_interval = 3000;
  settings.codec_specific.H264.numTempLayer = 1;
  return settings;
}

VideoFrame Picture() {
  rtc::scoped_refptr<I420Buffer> buffer = I420Buffer::Create(kWidth, kHeight);
  I420Buffer::SetBlack(buffer.get());
  return VideoFrame(buffer, 0, 0, kVideoRotation_0);
}

// Decodes `unit` once per iteration; bytes counted per frame output.
void RunDecoder(benchmark::State& state, VideoDecoder* decoder, const std::vector<uint8_t>& unit,
                int64_t bytes_per_frame) {
  CountingDecodeCallback callback;
  decoder->InitDecode(nullptr, 1);
  decoder->RegisterDecodeCompleteCallback(&callback);
  EncodedVideoImage image = Image(unit);
  for (auto _ : state) {
    image.timestamp += 3000;
    if (decoder->Decode(image, false, nullptr, nullptr, 0) != 0) {
      state.SkipWithError("decode failed");
      break;
    }
  }
  decoder->Release();
  state.counters["qp"] = callback.last_qp;
  state.SetItemsProcessed(callback.frames);
  state.SetBytesProcessed(callback.frames * bytes_per_frame);
}

void BM_DecoderWrapperCopyAndQp(benchmark::State& state) {
  const std::vector<uint8_t>& unit = X264KeyUnit();
  if (unit.empty()) return state.SkipWithError("x264 or ffmpeg missing");
  CannedDecoderCore core;
  ScriptedDecoderCore::next = &core;
  Openh264DecoderImpl decoder(
      CodecDecoderEntryPoints{&ScriptedDecoderCore::Create, &ScriptedDecoderCore::Destroy});
  RunDecoder(state, &decoder, unit, int64_t{kWidth} * kHeight * 3 / 2);
  ScriptedDecoderCore::next = nullptr;
}
BENCHMARK(BM_DecoderWrapperCopyAndQp);

void BM_MemcpyPicture(benchmark::State& state) {
  const size_t size = static_cast<size_t>(kWidth) * kHeight * 3 / 2;
  std::vector<uint8_t> from(size, 0x40);
  std::vector<uint8_t> to(size);
  int64_t frames = 0;
  for (auto _ : state) {
    memcpy(to.data(), from.data(), size);
    benchmark::DoNotOptimize(to.data());
    ++frames;
  }
  state.SetItemsProcessed(frames);
  state.SetBytesProcessed(frames * static_cast<int64_t>(size));
}
BENCHMARK(BM_MemcpyPicture);

void BM_EncoderWrapperOutputAssembly(benchmark::State& state) {
  const std::vector<uint8_t>& unit = X264KeyUnit();
  if (unit.empty()) return state.SkipWithError("x264 or ffmpeg missing");
  CannedEncoderCore core(unit);
  ScriptedEncoderCore::next = &core;
  SimulatedClock clock(int64_t{1000000} * 1000);
  H264EncoderImpl encoder(
      "H264", {}, &clock,
      CodecEncoderEntryPoints{&ScriptedEncoderCore::Create, &ScriptedEncoderCore::Destroy});
  CountingEncodeCallback callback;
  const VideoCodecSettings settings = Settings();
  encoder.InitEncode(&settings, 1, 1200);
  encoder.RegisterEncodeCompleteCallback(&callback);
  const VideoFrame picture = Picture();
  int64_t frames = 0;
  for (auto _ : state) {
    if (encoder.Encode(picture, nullptr, nullptr) != 0) {
      state.SkipWithError("encode failed");
      break;
    }
    ++frames;
  }
  encoder.Release();
  ScriptedEncoderCore::next = nullptr;
  state.counters["fragments"] = frames ? static_cast<double>(callback.fragments) / frames : 0;
  state.SetItemsProcessed(frames);
  state.SetBytesProcessed(callback.bytes);
}
BENCHMARK(BM_EncoderWrapperOutputAssembly);

void BM_MemcpyCodedUnit(benchmark::State& state) {
  const std::vector<uint8_t>& unit = X264KeyUnit();
  if (unit.empty()) return state.SkipWithError("x264 or ffmpeg missing");
  std::vector<uint8_t> to(unit.size());
  int64_t frames = 0;
  for (auto _ : state) {
    memcpy(to.data(), unit.data(), unit.size());
    benchmark::DoNotOptimize(to.data());
    ++frames;
  }
  state.SetItemsProcessed(frames);
  state.SetBytesProcessed(frames * static_cast<int64_t>(unit.size()));
}
BENCHMARK(BM_MemcpyCodedUnit);

void BM_SenderAddVideoFrame(benchmark::State& state) {
  const std::vector<uint8_t>& unit = X264KeyUnit();
  if (unit.empty()) return state.SkipWithError("x264 or ffmpeg missing");
  CannedEncoderCore core(unit);
  ScriptedEncoderCore::next = &core;
  SimulatedClock clock(int64_t{1000000} * 1000);
  CountingEncodeCallback callback;
  {
    VideoSender sender(&clock, &callback, nullptr);
    H264EncoderImpl encoder(
        "H264", {}, &clock,
        CodecEncoderEntryPoints{&ScriptedEncoderCore::Create, &ScriptedEncoderCore::Destroy});
    sender.RegisterExternalEncoder(&encoder, 100, false);
    const VideoCodecSettings settings = Settings();
    sender.RegisterSendCodec(&settings, 1, 1200);
    sender.SetChannelParameters(40000000, 0, 20, nullptr, nullptr);
    const VideoFrame picture = Picture();
    int64_t frames = 0;
    for (auto _ : state) {
      clock.AdvanceTimeMilliseconds(33);
      if (sender.AddVideoFrame(picture, nullptr) != 0) {
        state.SkipWithError("AddVideoFrame failed");
        break;
      }
      ++frames;
    }
    sender.RegisterExternalEncoder(nullptr, 100, false);
    state.counters["coded_share"] =
        frames ? static_cast<double>(callback.bytes) / (frames * static_cast<double>(unit.size())) : 0;
    state.SetItemsProcessed(frames);
    state.SetBytesProcessed(callback.bytes);
  }
  ScriptedEncoderCore::next = nullptr;
}
BENCHMARK(BM_SenderAddVideoFrame);

void BM_PassThroughDecode(benchmark::State& state) {
  const std::vector<uint8_t>& unit = X264KeyUnit();
  if (unit.empty()) return state.SkipWithError("x264 or ffmpeg missing");
  FakeOpenh264DecoderImpl decoder;
  RunDecoder(state, &decoder, unit, static_cast<int64_t>(unit.size()));
}
BENCHMARK(BM_PassThroughDecode);

void BM_ReceiverDecodeFramePassThrough(benchmark::State& state) {
  const std::vector<uint8_t>& unit = X264KeyUnit();
  if (unit.empty()) return state.SkipWithError("x264 or ffmpeg missing");
  KivGlobalConfig::EnableFake264Decoder(true);
  SimulatedClock clock(int64_t{1000000} * 1000);
  VCMRenderTiming timing(&clock);
  VideoReceiver receiver(&clock, &timing);
  ReleasingReceiveCallback callback;
  receiver.SetReceiveCallback(&callback);
  VideoCodecSettings h264 = Settings();
  receiver.SetReceiveCodec(&h264, 1, false);
  EncodedFrameRecord record;
  record.image = Image(unit);
  record.payload_type = h264.payload_type;
  record.codec_type = kVideoCodecH264;
  int64_t frames = 0;
  for (auto _ : state) {
    record.image.timestamp += 3000;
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
BENCHMARK(BM_ReceiverDecodeFramePassThrough);

// The wrapper over the real decoder, a whole x264 1080p stream per
// iteration, beside `ffmpeg -threads 1 -i s.h264 -f null -` over the same
// file (its time includes its process start).
void BM_RealDecoderWrapperStream(benchmark::State& state) {
  constexpr int kFrames = 60;
  if (!kiv_test::HaveVideoTools()) return state.SkipWithError("x264 or ffmpeg missing");
  kiv_test::ScopedTempDir dir("kiv_real_decoder_bench_");
  const std::string path = kiv_test::MakeX264Stream(
      dir.path(), "s.h264", "1920x1080", kFrames, {"--aud", "--profile", "high", "--bframes", "0"});
  const std::vector<std::vector<uint8_t>> units =
      PacketSequenceBuilder::SplitAtDelimiters(kiv_test::ReadFileBytes(path));
  if (units.size() != static_cast<size_t>(kFrames)) return state.SkipWithError("no stream");
  std::vector<EncodedVideoImage> images;
  for (const std::vector<uint8_t>& unit : units) images.push_back(Image(unit));
  CountingDecodeCallback callback;
  double seconds = 0;
  for (auto _ : state) {
    Openh264DecoderImpl decoder;
    decoder.InitDecode(nullptr, 1);
    decoder.RegisterDecodeCompleteCallback(&callback);
    const auto start = std::chrono::steady_clock::now();
    for (EncodedVideoImage& image : images) decoder.Decode(image, false, nullptr, nullptr, 0);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const auto ffmpeg_start = std::chrono::steady_clock::now();
  kiv_test::RunTool({"ffmpeg", "-loglevel", "error", "-threads", "1", "-i", path, "-f", "null", "-"});
  const double ffmpeg_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - ffmpeg_start).count();
  const double ours = callback.frames / seconds;
  state.counters["fps"] = ours;
  state.counters["ffmpeg_fps"] = kFrames / ffmpeg_seconds;
  state.counters["vs_ffmpeg"] = ours * ffmpeg_seconds / kFrames;
  state.SetItemsProcessed(callback.frames);
  state.SetLabel("x264 high 1080p, 60 frames; ffmpeg's time includes its process start");
}
BENCHMARK(BM_RealDecoderWrapperStream)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace webrtc
