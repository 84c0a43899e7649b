// What the video engine adds to a remote description and to each coded
// frame. MapCodecs and GetChangedRecvParameters run on a 40-codec remote
// list (18 H.264 entries, each with its rtx, and red, its rtx, ulpfec and
// rsfec) beside a plain copy of that list; the fallback wrappers' Encode
// and Decode run beside calling the same scripted codec directly.

#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/media/engine/video_codec_negotiation.h"
#include "webrtc/media/engine/videodecodersoftwarefallbackwrapper.h"
#include "webrtc/media/engine/videoencodersoftwarefallbackwrapper.h"
#include "webrtc/media/engine/webrtcvideoengine.h"
#include "webrtc/modules/video_coding/test/fake_video_codecs.h"

namespace {

std::vector<cricket::VideoCodec> RemoteList() {
  std::vector<cricket::VideoCodec> codecs;
  for (int i = 0; i < 18; ++i) {
    cricket::VideoCodec h264(40 + 2 * i, "H264");
    h264.SetParam("profile-level-id", "42e01f");
    codecs.push_back(h264);
    codecs.push_back(cricket::CreateRtxCodec(41 + 2 * i, 40 + 2 * i));
  }
  codecs.emplace_back(90, "red");
  codecs.push_back(cricket::CreateRtxCodec(91, 90));
  codecs.emplace_back(92, "ulpfec");
  codecs.emplace_back(93, "rsfec");
  return codecs;
}

void BM_CopyCodecList(benchmark::State& state) {
  const std::vector<cricket::VideoCodec> codecs = RemoteList();
  for (auto _ : state) {
    std::vector<cricket::VideoCodec> copy = codecs;
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_CopyCodecList);

void BM_MapCodecs(benchmark::State& state) {
  const std::vector<cricket::VideoCodec> codecs = RemoteList();
  for (auto _ : state) {
    std::vector<cricket::MappedVideoCodec> mapped = cricket::MapCodecs(codecs);
    if (mapped.size() != 18) state.SkipWithError("list refused");
    benchmark::DoNotOptimize(mapped.data());
  }
}
BENCHMARK(BM_MapCodecs);

// The receive side applied already: the common renegotiation that changes
// nothing.
void BM_GetChangedRecvParameters(benchmark::State& state) {
  const std::vector<cricket::VideoCodec> supported = cricket::GetSupportedVideoCodecs(nullptr);
  cricket::VideoRecvParameters params;
  params.codecs = RemoteList();
  cricket::AppliedVideoRecvParameters applied;
  applied.recv_codecs = cricket::MapCodecs(params.codecs);
  for (auto _ : state) {
    cricket::ChangedRecvParameters changed;
    if (!cricket::GetChangedRecvParameters(params, applied, supported, &changed) ||
        changed.codec_settings)
      state.SkipWithError("unexpected change");
    benchmark::DoNotOptimize(&changed);
  }
}
BENCHMARK(BM_GetChangedRecvParameters);

webrtc::VideoFrame Frame() {
  return webrtc::VideoFrame(webrtc::I420Buffer::Create(64, 64), 0, 0, webrtc::kVideoRotation_0);
}

void BM_EncodeDirect(benchmark::State& state) {
  webrtc::FakeCodecCounts counts;
  webrtc::FakeVideoEncoder fake(&counts);
  // Called through the interface, as the wrapper calls it.
  webrtc::VideoEncoder* encoder = &fake;
  benchmark::DoNotOptimize(encoder);
  const webrtc::VideoFrame frame = Frame();
  for (auto _ : state) benchmark::DoNotOptimize(encoder->Encode(frame, nullptr, nullptr));
}
BENCHMARK(BM_EncodeDirect);

void BM_EncodeThroughWrapper(benchmark::State& state) {
  webrtc::FakeCodecCounts counts;
  webrtc::FakeVideoEncoder encoder(&counts);
  cricket::VideoEncoderSoftwareFallbackWrapper wrapper(cricket::VideoCodec(96, "H264"), &encoder);
  const webrtc::VideoFrame frame = Frame();
  for (auto _ : state) benchmark::DoNotOptimize(wrapper.Encode(frame, nullptr, nullptr));
}
BENCHMARK(BM_EncodeThroughWrapper);

void BM_DecodeDirect(benchmark::State& state) {
  webrtc::FakeCodecCounts counts;
  webrtc::FakeVideoDecoder fake(&counts);
  webrtc::VideoDecoder* decoder = &fake;
  benchmark::DoNotOptimize(decoder);
  const webrtc::EncodedVideoImage image = webrtc::MakeEncodedImage({0, 0, 0, 1, 0x41, 0x9a}, 0);
  for (auto _ : state) benchmark::DoNotOptimize(decoder->Decode(image, false, nullptr, nullptr, 0));
}
BENCHMARK(BM_DecodeDirect);

void BM_DecodeThroughWrapper(benchmark::State& state) {
  webrtc::FakeCodecCounts counts;
  webrtc::FakeVideoDecoder decoder(&counts);
  cricket::VideoDecoderSoftwareFallbackWrapper wrapper(webrtc::kVideoCodecH264, &decoder);
  wrapper.InitDecode(nullptr, 1);
  const webrtc::EncodedVideoImage image = webrtc::MakeEncodedImage({0, 0, 0, 1, 0x41, 0x9a}, 0);
  for (auto _ : state) benchmark::DoNotOptimize(wrapper.Decode(image, false, nullptr, nullptr, 0));
}
BENCHMARK(BM_DecodeThroughWrapper);

}  // namespace
