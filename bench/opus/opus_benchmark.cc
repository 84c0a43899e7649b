// One 20 ms packet per iteration, reported as times faster than real time. Ours:
// AudioEncoderOpus (two 10 ms blocks, which includes the decoder it feeds each
// packet for the pitch) and AudioDecoderOpusImpl; references: opus_encode
// alone, opus_encode followed by opus_decode (the cost of that decoder), and
// opus_decode, same settings and audio. The encoders also run on digital
// silence, what a joined call with nothing to say codes (at constant bitrate,
// as calls do).

#include <math.h>
#include <opus.h>
#include <stdint.h>

#include <vector>

#include "bench/support/real_time_factor.h"
#include "benchmark/benchmark.h"
#include "webrtc/modules/audio_coding/codecs/opus/audio_decoder_opus.h"
#include "webrtc/modules/audio_coding/codecs/opus/audio_encoder_opus.h"

namespace {

// Two voiced-like seconds: harmonics of 140 Hz with a slow vibrato; or two
// seconds of digital silence.
std::vector<int16_t> Audio(int rate, size_t channels, bool silent = false) {
  // The vector starts zeroed, so for silence the loop below is simply skipped. Sizes count all
  // channels: 48 kHz stereo gives 192000 entries.
  std::vector<int16_t> out(static_cast<size_t>(rate) * 2 * channels);
  for (size_t i = 0; !silent && i < out.size() / channels; ++i) {
    double v = 0;
    const double f0 = 140 + 10 * sin(2 * M_PI * i / rate);
    for (int h = 1; h < 12; ++h)
      v += sin(2 * M_PI * h * f0 * i / rate) / h;
    // The sum of sin(hx)/h stays below 1.86 in magnitude, so samples stay under 9300 and fit
    // int16_t. Each channel gets the same value.
    for (size_t c = 0; c < channels; ++c)
      out[i * channels + c] = static_cast<int16_t>(5000 * v);
  }
  return out;
}

// Fields not set here keep their defaults. PlainOpus repeats the settings by hand through
// opus_encoder_ctl, so a change on one side needs the same change on the other, or the comparison
// no longer holds.
webrtc::AudioEncoderOpusConfig Config(int rate, size_t channels) {
  webrtc::AudioEncoderOpusConfig config;
  config.sample_freq = rate;
  config.num_channels = channels;
  config.application = channels == 1 ? webrtc::AudioEncoderOpusConfig::ApplicationMode::kVoip
                                     : webrtc::AudioEncoderOpusConfig::ApplicationMode::kAudio;
  config.cbr_enabled = true;
  return config;
}

void BM_AudioEncoderOpus(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const size_t channels = static_cast<size_t>(state.range(1));
  webrtc::AudioEncoderOpus encoder(Config(rate, channels), 111);
  const std::vector<int16_t> audio = Audio(rate, channels, state.range(2) != 0);
  const size_t block = static_cast<size_t>(rate / 100) * channels;
  size_t at = 0;
  rtc::Buffer out;
  uint32_t timestamp = 0;
  for (auto _ : state) {
    // The encoder collects the first 10 ms block and produces the packet on the second, so an
    // iteration needs both to cover 20 ms.
    for (int k = 0; k < 2; ++k) {
      if (at + block > audio.size())
        at = 0;
      // Encode appends to the buffer, so it is emptied before each call; otherwise it would grow
      // through the whole run.
      out.SetSize(0);
      encoder.Encode(timestamp, audio.data() + at, block, &out);
      at += block;
      // The timestamp advances per channel while at advances over all channels: 480 against 960
      // for 48 kHz stereo.
      timestamp += static_cast<uint32_t>(rate / 100);
    }
    benchmark::DoNotOptimize(out.data());
  }
  kiv_bench::ReportRealTimeFactor(state, 0.02);
}

// Shared body of the two plain libopus encoder benchmarks. The decoder is created either way,
// outside the loop, so the difference between their times is the opus_decode call alone.
void PlainOpus(benchmark::State& state, bool with_decoder) {
  const int rate = static_cast<int>(state.range(0));
  const int channels = static_cast<int>(state.range(1));
  int error = 0;
  OpusEncoder* encoder = opus_encoder_create(
      rate, channels, channels == 1 ? OPUS_APPLICATION_VOIP : OPUS_APPLICATION_AUDIO, &error);
  opus_encoder_ctl(encoder, OPUS_SET_BITRATE(32000));
  opus_encoder_ctl(encoder, OPUS_SET_COMPLEXITY(5));
  opus_encoder_ctl(encoder, OPUS_SET_INBAND_FEC(0));
  // With variable bitrate off, each packet has the same size: 32000 bit/s over 20 ms is 80 bytes,
  // for silence as well as for voice.
  opus_encoder_ctl(encoder, OPUS_SET_VBR(0));
  OpusDecoder* decoder = opus_decoder_create(rate, channels, &error);
  const std::vector<int16_t> audio = Audio(rate, static_cast<size_t>(channels), state.range(2) != 0);
  const size_t frame = static_cast<size_t>(rate / 50);
  // opus_decode takes its frame size per channel, so the buffer is multiplied by the channel
  // count. 5760 is capacity, not the amount decoded: a 20 ms packet at 48 kHz fills 960 samples
  // per channel.
  std::vector<int16_t> pcm(5760 * static_cast<size_t>(channels));
  uint8_t packet[1500];
  size_t at = 0;
  for (auto _ : state) {
    // Two seconds hold 100 frames, after which the audio starts over while the codec state carries
    // on.
    if (at + frame * channels > audio.size())
      at = 0;
    const int n = opus_encode(encoder, audio.data() + at, static_cast<int>(frame), packet, 1500);
    if (with_decoder)
      benchmark::DoNotOptimize(opus_decode(decoder, packet, n, pcm.data(), 5760, 0));
    at += frame * channels;
    benchmark::DoNotOptimize(n);
  }
  opus_encoder_destroy(encoder);
  opus_decoder_destroy(decoder);
  kiv_bench::ReportRealTimeFactor(state, 0.02);
}

void BM_OpusEncode(benchmark::State& state) {
  PlainOpus(state, false);
}

void BM_OpusEncodeWithShadowDecode(benchmark::State& state) {
  PlainOpus(state, true);
}

// Encodes the two seconds of voice once, so that both decoder benchmarks get packets made the same
// way. The silence argument does not apply here.
std::vector<std::vector<uint8_t>> Packets(int rate, size_t channels) {
  webrtc::AudioEncoderOpus encoder(Config(rate, channels), 111);
  const std::vector<int16_t> audio = Audio(rate, channels);
  const size_t block = static_cast<size_t>(rate / 100) * channels;
  std::vector<std::vector<uint8_t>> packets;
  for (size_t at = 0; at + block <= audio.size(); at += block) {
    rtc::Buffer out;
    // A call that only stores its 10 ms block returns zero bytes and adds no packet, so 200 blocks
    // give 100 packets.
    if (encoder.Encode(0, audio.data() + at, block, &out).encoded_bytes > 0)
      packets.emplace_back(out.data(), out.data() + out.size());
  }
  return packets;
}

void BM_AudioDecoderOpusImpl(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const size_t channels = static_cast<size_t>(state.range(1));
  const auto packets = Packets(rate, channels);
  webrtc::AudioDecoderOpusImpl decoder(channels, rate);
  std::vector<int16_t> pcm(5760 * channels);
  size_t i = 0;
  for (auto _ : state) {
    const auto& p = packets[i++ % packets.size()];
    webrtc::AudioDecoder::SpeechType type;
    // The limit is in bytes, hence the factor 2 for int16_t: 11520 stereo entries make 23040
    // bytes.
    benchmark::DoNotOptimize(
        decoder.Decode(p.data(), p.size(), rate, pcm.size() * 2, pcm.data(), &type));
  }
  kiv_bench::ReportRealTimeFactor(state, 0.02);
}

void BM_OpusDecode(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const int channels = static_cast<int>(state.range(1));
  const auto packets = Packets(rate, static_cast<size_t>(channels));
  int error = 0;
  OpusDecoder* decoder = opus_decoder_create(rate, channels, &error);
  std::vector<int16_t> pcm(5760 * static_cast<size_t>(channels));
  size_t i = 0;
  // Packets repeat from the first after the last without a decoder reset, as in the benchmark
  // above, so both decoders meet the same jump in the signal.
  for (auto _ : state) {
    const auto& p = packets[i++ % packets.size()];
    benchmark::DoNotOptimize(opus_decode(decoder, p.data(), static_cast<opus_int32>(p.size()),
                                         pcm.data(), 5760, 0));
  }
  opus_decoder_destroy(decoder);
  kiv_bench::ReportRealTimeFactor(state, 0.02);
}

// Both lists begin without an arrow because they are pasted after the one written at the
// registration. This one has two arguments, so it suits only benchmarks that never read range(2).
#define RATES Args({16000, 1})->Args({48000, 1})->Args({48000, 2})
// Rate, channels, and for the encoders 0 voice or 1 silence.
#define ENCODES                                                                          \
  Args({16000, 1, 0})->Args({48000, 1, 0})->Args({48000, 1, 1})->Args({48000, 2, 0}) \
      ->Args({48000, 2, 1})
// The three encoder benchmarks share one argument list, so their results can be compared row by
// row.
BENCHMARK(BM_AudioEncoderOpus)->ENCODES;
BENCHMARK(BM_OpusEncode)->ENCODES;
BENCHMARK(BM_OpusEncodeWithShadowDecode)->ENCODES;
BENCHMARK(BM_AudioDecoderOpusImpl)->RATES;
BENCHMARK(BM_OpusDecode)->RATES;

}  // namespace
