// One iLBC frame per iteration, reported as times faster than real time:
// our encoder and decoder in 20 and 30 ms modes on the same espeak-ng
// speech; references: ffmpeg's iLBC decoder on the same frames (an RFC 3952
// file through "ffmpeg -benchmark ... -f null -", its user time including its
// start-up) and opus_encode of the same sentences at 16 kHz and 16 kbps.
// Then 30 ms of the 8 kHz speech per iteration as a call codes it: the iLBC
// encoder class (three 10 ms blocks into one 50-byte packet), the iLBC
// decoder class (one packet parsed and its frame decoded, as the jitter
// buffer does) and, beside them, the Opus encoder class made for opus/8000/1
// as the encoder factory makes it (three 10 ms blocks, its 20 ms packets).

#include <opus.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "bench/support/real_time_factor.h"
#include "benchmark/benchmark.h"
#include "test/support/audio_material.h"
#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"
#include "webrtc/api/audio_codecs/encoded_audio_frame.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/audio_decoder_ilbc.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/audio_encoder_ilbc.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_frame_mode.h"
#include "webrtc/modules/audio_coding/codecs/opus/audio_encoder_opus.h"

namespace {

constexpr char kText[] =
    "The quick brown fox jumps over the lazy dog. Please call me back tomorrow morning at nine.";

const std::vector<int16_t>& Speech(int rate) {
  static const std::vector<int16_t> at8k = kiv_test::EspeakSpeech(8000, kText);
  static const std::vector<int16_t> at16k = kiv_test::EspeakSpeech(16000, kText);
  return rate == 8000 ? at8k : at16k;
}

// The speech's frames in the mode, encoded by ours.
std::string Encoded(const IlbcFrameMode& mode) {
  const std::vector<int16_t>& speech = Speech(8000);
  IlbcEncoderInstance* encoder = nullptr;
  WebRtcIlbcfix_EncoderCreate(&encoder);
  WebRtcIlbcfix_EncoderInit(encoder, mode.mode);
  std::string frames;
  for (size_t at = 0; at + mode.blockl <= speech.size(); at += mode.blockl) {
    uint8_t bytes[50];
    WebRtcIlbcfix_Encode(encoder, &speech[at], mode.blockl, bytes);
    frames.append(reinterpret_cast<const char*>(bytes), mode.no_of_bytes);
  }
  WebRtcIlbcfix_EncoderFree(encoder);
  return frames;
}

const IlbcFrameMode& ModeOf(benchmark::State& state) {
  return *IlbcFrameModeFor(static_cast<int>(state.range(0)));
}

void BM_IlbcEncode(benchmark::State& state) {
  const IlbcFrameMode& mode = ModeOf(state);
  const std::vector<int16_t>& speech = Speech(8000);
  if (speech.size() < mode.blockl) {
    state.SkipWithError("no speech from espeak-ng");
    return;
  }
  IlbcEncoderInstance* encoder = nullptr;
  WebRtcIlbcfix_EncoderCreate(&encoder);
  WebRtcIlbcfix_EncoderInit(encoder, mode.mode);
  uint8_t bytes[50];
  size_t at = 0;
  for (auto _ : state) {
    if (at + mode.blockl > speech.size()) at = 0;
    benchmark::DoNotOptimize(WebRtcIlbcfix_Encode(encoder, &speech[at], mode.blockl, bytes));
    at += mode.blockl;
  }
  WebRtcIlbcfix_EncoderFree(encoder);
  kiv_bench::ReportRealTimeFactor(state, mode.blockl / 8000.0);
}
BENCHMARK(BM_IlbcEncode)->Arg(20)->Arg(30);

void BM_IlbcDecode(benchmark::State& state) {
  const IlbcFrameMode& mode = ModeOf(state);
  const std::string frames = Encoded(mode);
  if (frames.empty()) {
    state.SkipWithError("no speech from espeak-ng");
    return;
  }
  IlbcDecoderInstance* decoder = nullptr;
  WebRtcIlbcfix_DecoderCreate(&decoder);
  WebRtcIlbcfix_DecoderInit30Ms(decoder);
  int16_t out[kIlbcMaxBlockLength];
  int16_t speech_type = 0;
  size_t at = 0;
  for (auto _ : state) {
    if (at + mode.no_of_bytes > frames.size()) at = 0;
    benchmark::DoNotOptimize(WebRtcIlbcfix_Decode(
        decoder, reinterpret_cast<const uint8_t*>(frames.data()) + at, mode.no_of_bytes, out,
        &speech_type));
    at += mode.no_of_bytes;
  }
  WebRtcIlbcfix_DecoderFree(decoder);
  kiv_bench::ReportRealTimeFactor(state, mode.blockl / 8000.0);
}
BENCHMARK(BM_IlbcDecode)->Arg(20)->Arg(30);

// ffmpeg's "bench: utime=...s" for the whole file as the iteration time.
void BM_FfmpegIlbcDecode(benchmark::State& state) {
  const IlbcFrameMode& mode = ModeOf(state);
  const std::string frames = Encoded(mode);
  kiv_test::ScopedTempDir dir("kiv_ilbc_bench_");
  const std::string file =
      dir.Write("speech.lbc", "#!iLBC" + std::to_string(mode.mode) + "\n" + frames);
  const double audio_seconds = static_cast<double>(frames.size() / mode.no_of_bytes * mode.blockl) / 8000;
  double total = 0;
  for (auto _ : state) {
    kiv_test::ChildProcess tool({"ffmpeg", "-nostdin", "-hide_banner", "-benchmark", "-f", "ilbc",
                                 "-i", file, "-f", "null", "-"},
                                /*merge_stderr=*/true);
    const std::string output = tool.ReadAll(60000);
    tool.Wait(60000);
    const size_t at = output.find("utime=");
    if (at == std::string::npos) {
      state.SkipWithError("no ffmpeg bench line");
      return;
    }
    const double seconds = atof(output.c_str() + at + 6);
    total += seconds;
    state.SetIterationTime(seconds > 0 ? seconds : 1e-6);
  }
  state.counters[kiv_bench::kTimesRealTime] = audio_seconds * state.iterations() / (total > 0 ? total : 1e-6);
}
BENCHMARK(BM_FfmpegIlbcDecode)->Arg(20)->Arg(30)->UseManualTime()->Iterations(3);

// opus_encode of 20 ms frames of the speech at 16 kHz, 16 kbps.
void BM_OpusEncode16kHz16kbps(benchmark::State& state) {
  const std::vector<int16_t>& speech = Speech(16000);
  int error = 0;
  OpusEncoder* encoder = opus_encoder_create(16000, 1, OPUS_APPLICATION_VOIP, &error);
  opus_encoder_ctl(encoder, OPUS_SET_BITRATE(16000));
  constexpr size_t kFrame = 320;
  if (speech.size() < kFrame) {
    state.SkipWithError("no speech from espeak-ng");
    return;
  }
  uint8_t packet[1500];
  size_t at = 0;
  for (auto _ : state) {
    if (at + kFrame > speech.size()) at = 0;
    benchmark::DoNotOptimize(opus_encode(encoder, &speech[at], kFrame, packet, sizeof(packet)));
    at += kFrame;
  }
  opus_encoder_destroy(encoder);
  kiv_bench::ReportRealTimeFactor(state, 0.02);
}
BENCHMARK(BM_OpusEncode16kHz16kbps);

// Three 10 ms blocks of the 8 kHz speech into `encoder` per iteration.
void EncodeThirtyMilliseconds(benchmark::State& state, webrtc::AudioEncoder* encoder) {
  const std::vector<int16_t>& speech = Speech(8000);
  if (speech.size() < 240) {
    state.SkipWithError("no speech from espeak-ng");
    return;
  }
  rtc::Buffer out;
  uint32_t timestamp = 0;
  size_t at = 0;
  for (auto _ : state) {
    for (int block = 0; block < 3; ++block) {
      if (at + 80 > speech.size()) at = 0;
      out.SetSize(0);
      encoder->Encode(timestamp, &speech[at], 80, &out);
      at += 80;
      timestamp += 80;
    }
    benchmark::DoNotOptimize(out.data());
  }
  kiv_bench::ReportRealTimeFactor(state, 0.03);
}

void BM_AudioEncoderIlbc30Ms(benchmark::State& state) {
  webrtc::AudioEncoderIlbc encoder(webrtc::AudioEncoderIlbc::Config{});
  EncodeThirtyMilliseconds(state, &encoder);
}
BENCHMARK(BM_AudioEncoderIlbc30Ms);

void BM_AudioDecoderIlbcImpl30Ms(benchmark::State& state) {
  const std::string frames = Encoded(kIlbcMode30Ms);
  if (frames.empty()) {
    state.SkipWithError("no speech from espeak-ng");
    return;
  }
  webrtc::AudioDecoderIlbcImpl decoder;
  int16_t out[kIlbcMaxBlockLength];
  size_t at = 0;
  for (auto _ : state) {
    if (at + 50 > frames.size()) at = 0;
    auto parsed = decoder.ParsePayload(
        rtc::Buffer(reinterpret_cast<const uint8_t*>(frames.data()) + at, 50), 0);
    benchmark::DoNotOptimize(parsed[0].frame->Decode(out));
    at += 50;
  }
  kiv_bench::ReportRealTimeFactor(state, 0.03);
}
BENCHMARK(BM_AudioDecoderIlbcImpl30Ms);

void BM_AudioEncoderOpus8kHz(benchmark::State& state) {
  webrtc::AudioEncoderOpus encoder(
      111, webrtc::AudioSdpFormat("opus", 8000, 1, {{"minptime", "10"}, {"useinbandfec", "1"}}));
  EncodeThirtyMilliseconds(state, &encoder);
}
BENCHMARK(BM_AudioEncoderOpus8kHz);

}  // namespace
