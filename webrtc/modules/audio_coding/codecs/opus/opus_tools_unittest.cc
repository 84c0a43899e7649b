// The encoder and decoder against the independent opus-tools.

#include <opus.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"
#include "test/support/audio_measure.h"
#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/wav_file.h"
#include "webrtc/api/audio_codecs/encoded_audio_frame.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/modules/audio_coding/acm2/rent_a_codec.h"
#include "webrtc/modules/audio_coding/codecs/opus/audio_decoder_opus.h"
#include "webrtc/modules/audio_coding/codecs/opus/audio_encoder_opus.h"
#include "webrtc/modules/audio_coding/codecs/opus/test/ogg_opus_file.h"

namespace webrtc {
namespace {

using kiv_test::ChildProcess;
using kiv_test::OggOpusStream;
using kiv_test::ScopedTempDir;

// Runs a tool to its end; its standard output (stderr merged).
std::string RunTool(const std::vector<std::string>& argv, int* status = nullptr) {
  ChildProcess tool(argv, true);
  EXPECT_TRUE(tool.started()) << argv[0];
  // Output is drained before Wait, because a child that fills its pipe would block and never exit.
  // The checks here don't stop the run: gtest's ASSERT macros need a function that returns void.
  const std::string out = tool.ReadAll(60000);
  const int result = tool.Wait(60000);
  if (status)
    *status = result;
  return out;
}

// A throwaway encoder is opened just to ask libopus for its delay. The answer counts samples at
// the given rate, not at 48 kHz, so the caller must rescale it.
int LookaheadSamples(int rate, size_t channels, int application) {
  int error = 0;
  OpusEncoder* encoder = opus_encoder_create(rate, static_cast<int>(channels), application, &error);
  opus_int32 lookahead = 0;
  opus_encoder_ctl(encoder, OPUS_GET_LOOKAHEAD(&lookahead));
  opus_encoder_destroy(encoder);
  return lookahead;
}

// Encodes mono input (copied to every channel) in 10 ms blocks.
std::vector<kiv_test::OpusPacket> EncodeWith(AudioEncoderOpus* encoder,
                                             const std::vector<int16_t>& mono) {
  const size_t block = static_cast<size_t>(encoder->SampleRateHz() / 100);
  const size_t channels = encoder->NumChannels();
  std::vector<kiv_test::OpusPacket> packets;
  std::vector<int16_t> interleaved(block * channels);
  // A tail shorter than 10 ms is not encoded: at 16 kHz a block is 160 samples, so 1000 input
  // samples give six blocks and leave 40 out.
  for (size_t at = 0; at + block <= mono.size(); at += block) {
    for (size_t i = 0; i < block; ++i)
      for (size_t c = 0; c < channels; ++c)
        interleaved[i * channels + c] = mono[at + i];
    rtc::Buffer out;
    const AudioEncodedInfo info =
        encoder->Encode(static_cast<uint32_t>(at), interleaved.data(), interleaved.size(), &out);
    // The encoder gathers blocks until a packet is full, so a call may yield nothing; with 40 ms
    // packets only one call in four adds an entry.
    if (info.encoded_bytes > 0)
      packets.emplace_back(out.data(), out.data() + out.size());
  }
  return packets;
}

// opus_decode at 48 kHz of every packet, the pre-skip dropped.
std::vector<int16_t> DecodeAt48k(const OggOpusStream& stream) {
  int error = 0;
  OpusDecoder* decoder = opus_decoder_create(48000, stream.channels, &error);
  std::vector<int16_t> all;
  // 5760 samples per channel is 120 ms at 48 kHz, the longest Opus packet, so any valid packet
  // fits.
  std::vector<int16_t> pcm(5760 * stream.channels);
  for (const auto& packet : stream.packets) {
    const int n = opus_decode(decoder, packet.data(), static_cast<opus_int32>(packet.size()),
                              pcm.data(), 5760, 0);
    EXPECT_GT(n, 0);
    // opus_decode reports errors as negative values. The EXPECT above doesn't end the loop, so the
    // clamp to 0 keeps the end iterator from falling before the beginning.
    all.insert(all.end(), pcm.begin(), pcm.begin() + std::max(n, 0) * stream.channels);
  }
  opus_decoder_destroy(decoder);
  // The pre-skip counts samples per channel, hence the multiplication: 312 in stereo drops 624
  // values. The min covers a stream shorter than its pre-skip.
  all.erase(all.begin(), all.begin() + std::min(all.size(), size_t(stream.pre_skip) * stream.channels));
  return all;
}

std::vector<int16_t> FirstChannel(const std::vector<int16_t>& interleaved, int channels) {
  std::vector<int16_t> out;
  for (size_t i = 0; i < interleaved.size(); i += channels)
    out.push_back(interleaved[i]);
  return out;
}

// rate_bps replaces the rate of the codec entry at row. packet_duration is searched for in
// opusinfo's output as literal text, spacing included, while kbps is compared with a tolerance.
struct EncoderCase {
  int row;
  int rate_bps;
  bool speech;
  const char* packet_duration;
  double kbps;
};

class OpusEncoderAgainstOpusTools : public ::testing::TestWithParam<EncoderCase> {};

// One encoded stream is checked twice: opusinfo judges the container, then opusdec's samples must
// equal a plain libopus decode of the same packets. For the tone, the level after the round trip
// is compared too.
TEST_P(OpusEncoderAgainstOpusTools, OpusinfoAndOpusdecAgree) {
  const EncoderCase& c = GetParam();
  CodecInst inst = *RentACodec::CodecAt(c.row);
  ASSERT_EQ(0, strcasecmp(inst.plname, "opus"));
  inst.rate = c.rate_bps;
  AudioEncoderOpusConfig config = AudioEncoderOpus::CreateConfig(inst);
  config.cbr_enabled = true;  // the bitrate opusinfo reports is then the target
  AudioEncoderOpus encoder(config, inst.pltype);
  const int rate = encoder.SampleRateHz();
  const std::vector<int16_t> input =
      c.speech ? kiv_test::EspeakSpeech(rate, "The quick brown fox jumps over the lazy dog.")
               : kiv_test::SoxSine(rate, 1000, 9830, 2.0);
  ASSERT_FALSE(input.empty());

  OggOpusStream stream;
  stream.channels = static_cast<int>(encoder.NumChannels());
  stream.input_rate_hz = rate;
  const int application = config.application == AudioEncoderOpusConfig::ApplicationMode::kVoip
                              ? OPUS_APPLICATION_VOIP
                              : OPUS_APPLICATION_AUDIO;
  // The Ogg header wants 48 kHz samples: a lookahead of 104 at 16 kHz becomes 104 * 48000 / 16000
  // = 312.
  stream.pre_skip = LookaheadSamples(rate, encoder.NumChannels(), application) * 48000 / rate;
  if (rate == 16000)
    EXPECT_EQ(312, stream.pre_skip);
  stream.packets = EncodeWith(&encoder, input);
  ScopedTempDir dir;
  const std::string file = dir.File("ours.opus");
  // A 40 ms packet advances the position by 40 * 48 = 1920. The playback length follows from these
  // positions, so a wrong step would shift the bitrate checked below.
  ASSERT_TRUE(kiv_test::WriteOggOpus(file, stream, config.frame_size_ms * 48));

  const std::string info = RunTool({"opusinfo", file});
  EXPECT_EQ(std::string::npos, info.find("WARNING")) << info;
  EXPECT_NE(std::string::npos, info.find(c.packet_duration)) << info;
  // Bitrate over the playback length, which the pre-skip shortens: 32.1
  // for two seconds at 32 kbps.
  const size_t at = info.find("w/o overhead: ");
  ASSERT_NE(std::string::npos, at) << info;
  // The label is 14 characters long, so the number starts right after it. At 16 kbps, two seconds
  // less 312 samples last 1.9935 s, which gives about 16.05.
  EXPECT_NEAR(c.kbps, atof(info.c_str() + at + 14), 0.15) << info;
  EXPECT_NE(std::string::npos, info.find("Channels: " + std::to_string(stream.channels))) << info;

  int status = -1;
  RunTool({"opusdec", "--quiet", "--no-dither", "--rate", "48000", file, dir.File("out.wav")}, &status);
  EXPECT_EQ(0, status);
  kiv_test::WavAudio decoded;
  ASSERT_TRUE(kiv_test::ReadWavFile(dir.File("out.wav"), &decoded));
  EXPECT_EQ(stream.channels, decoded.channels);
  const std::vector<int16_t> ours = DecodeAt48k(stream);
  ASSERT_GT(decoded.samples.size(), 48000u);
  ASSERT_LE(decoded.samples.size(), ours.size());
  EXPECT_TRUE(std::equal(decoded.samples.begin(), decoded.samples.end(), ours.begin()));

  if (!c.speech) {
    const std::vector<int16_t> mono = FirstChannel(decoded.samples, decoded.channels);
    const size_t skip = 4800;  // the first 100 ms settle
    // Both measurements leave out 100 ms at each end: rate / 10 is 1600 input samples at 16 kHz,
    // against 4800 decoded ones. The 0.5 dB limit lets the amplitude change by about 6 %.
    const double in_db = 20 * log10(kiv_test::ToneAmplitude(input.data() + rate / 10,
                                                            input.size() - rate / 5, rate, 1000));
    const double out_db = 20 * log10(kiv_test::ToneAmplitude(mono.data() + skip,
                                                             mono.size() - 2 * skip, 48000, 1000));
    EXPECT_NEAR(in_db, out_db, 0.5);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OpusEncoderAgainstOpusTools,
    ::testing::Values(EncoderCase{12, 16000, false, "Packet duration:   40.0ms (max),   40.0ms (avg)",
                                  16.0},
                      EncoderCase{12, 16000, true, "Packet duration:   40.0ms (max),   40.0ms (avg)",
                                  16.0},
                      EncoderCase{11, 32000, false, "Packet duration:   20.0ms (max),   20.0ms (avg)",
                                  32.0},
                      EncoderCase{11, 32000, true, "Packet duration:   20.0ms (max),   20.0ms (avg)",
                                  32.0}));

TEST(OpusEncoderEngineModeTest, StereoEngineModeCodesTwoChannels) {
  const int engine = KivGlobalConfig::GetEngineMode();
  // The engine mode is global state, so it is changed just for the constructor call and put back
  // before a failed ASSERT can leave the test. The encoder must keep the channel count it was
  // built with.
  KivGlobalConfig::SetEngineMode(17);
  AudioEncoderOpus encoder(111, AudioSdpFormat("opus", 48000, 2));
  KivGlobalConfig::SetEngineMode(engine);
  EXPECT_EQ(2u, encoder.NumChannels());
  const auto packets = EncodeWith(&encoder, kiv_test::SoxSine(48000, 1000, 9830, 0.2));
  ASSERT_FALSE(packets.empty());
  // The count is read from the packet's own first byte, so this tests the coded data, not the
  // encoder's claim.
  for (const auto& p : packets)
    EXPECT_EQ(2, opus_packet_get_nb_channels(p.data()));
}

// Speech coded by opusenc with in-band FEC under 20 % expected loss.
OggOpusStream OpusencFecSpeech(const ScopedTempDir& dir, int rate) {
  kiv_test::WavAudio wav;
  wav.sample_rate = rate;
  wav.channels = 1;
  wav.samples = kiv_test::EspeakSpeech(rate, "Forward error correction keeps speech going.");
  EXPECT_FALSE(wav.samples.empty());
  EXPECT_TRUE(kiv_test::WriteWavFile(dir.File("in.wav"), wav));
  int status = -1;
  // fec.opus stays in dir after the return, and FecPacketsDecodeLikeOpusdec has opusdec decode
  // that same file for its reference.
  RunTool({"opusenc", "--quiet", "--framesize", "20", "--bitrate", "32", "--set-ctl-int", "4012=1",
       "--expect-loss", "20", dir.File("in.wav"), dir.File("fec.opus")},
      &status);
  EXPECT_EQ(0, status);
  OggOpusStream stream;
  EXPECT_TRUE(kiv_test::ReadOggOpus(dir.File("fec.opus"), &stream));
  return stream;
}

TEST(OpusDecoderAgainstOpusTools, FecPacketsDecodeLikeOpusdec) {
  ScopedTempDir dir;
  const OggOpusStream stream = OpusencFecSpeech(dir, 48000);
  ASSERT_GT(stream.packets.size(), 50u);
  AudioDecoderOpusImpl decoder(1, 48000);
  size_t with_fec = 0;
  for (const auto& p : stream.packets)
    with_fec += decoder.PacketHasFec(p.data(), p.size()) ? 1 : 0;
  // Both sides are scaled to avoid fractions: of 100 packets, at least 81 must carry FEC.
  EXPECT_GT(with_fec * 10, stream.packets.size() * 8) << with_fec << " of " << stream.packets.size();

  std::vector<int16_t> ours;
  std::vector<int16_t> out(5760);
  size_t squelched = 0;
  uint32_t timestamp = 0;
  for (const auto& p : stream.packets) {
    auto frames = decoder.ParsePayload(rtc::Buffer(p.data(), p.size()), timestamp);
    ASSERT_FALSE(frames.empty());
    if (decoder.PacketHasFec(p.data(), p.size())) {
      ASSERT_EQ(2u, frames.size());
      EXPECT_EQ(1, frames[0].priority);
      // The redundant frame covers the 20 ms before this packet. If the first packet has FEC, the
      // expected value wraps as unsigned 32-bit arithmetic does: 0 - 960 gives 4294966336.
      EXPECT_EQ(timestamp - 960, frames[0].timestamp);
    }
    EXPECT_EQ(0, frames.back().priority);
    EXPECT_EQ(timestamp, frames.back().timestamp);
    EXPECT_EQ(960u, frames.back().frame->Duration());
    const auto result = frames.back().frame->Decode(out.data());
    ASSERT_TRUE(result);
    ASSERT_EQ(960u, result->num_decoded_samples);
    ours.insert(ours.end(), out.begin(), out.begin() + 960);
    timestamp += 960;
  }
  int status = -1;
  RunTool({"opusdec", "--quiet", "--no-dither", "--rate", "48000", dir.File("fec.opus"),
       dir.File("ref.wav")},
      &status);
  kiv_test::WavAudio ref;
  ASSERT_TRUE(kiv_test::ReadWavFile(dir.File("ref.wav"), &ref));
  // opusdec leaves the pre-skip out of its output, so ours must lose it too before the samples
  // line up. The stream is mono, so no channel factor is needed.
  ours.erase(ours.begin(), ours.begin() + stream.pre_skip);
  ASSERT_LE(ref.samples.size(), ours.size());
  // Equal but for the frames the squelch cleared (their peak is at most 15).
  for (size_t frame = 0; frame * 960 < ref.samples.size(); ++frame) {
    const size_t begin = frame * 960;
    const size_t end = std::min(begin + 960, ref.samples.size());
    // Windows start after the pre-skip but decoder frames don't: with a pre-skip of 312, decoded
    // samples 960 to 1919 land at 648 to 1607, in windows 0 and 1. One cleared frame can thus
    // count twice in squelched.
    if (std::equal(ref.samples.begin() + begin, ref.samples.begin() + end, ours.begin() + begin))
      continue;
    // A cleared decoder frame spans two of these windows after the pre-skip.
    for (size_t i = begin; i < end; ++i) {
      if (ours[i] != ref.samples[i]) {
        EXPECT_EQ(0, ours[i]) << i;
        EXPECT_LE(abs(ref.samples[i]), 15) << i;
      }
    }
    ++squelched;
  }
  // Rounds up so that a short last window counts: 2000 samples make 3 windows.
  const size_t windows = (ref.samples.size() + 959) / 960;
  EXPECT_LT(squelched * 2, windows) << squelched << " of " << windows;
}

// At 16 kHz a 20 ms frame is 320 samples, not the 960 of Opus's 48 kHz clock. Durations, timestamp
// offsets and decoded lengths must all follow the decoder's rate.
TEST(OpusDecoderAgainstOpusTools, FecAtSixteenKilohertzCountsAtTheDecodersRate) {
  ScopedTempDir dir;
  const OggOpusStream stream = OpusencFecSpeech(dir, 16000);
  AudioDecoderOpusImpl decoder(1, 16000);
  size_t checked = 0;
  for (size_t i = 0; i < stream.packets.size(); ++i) {
    const auto& p = stream.packets[i];
    if (!decoder.PacketHasFec(p.data(), p.size())) {
      // Packets without FEC are still decoded, so the decoder's state follows the stream. A fixed
      // timestamp is enough, since only the redundant frame's offset from it is checked.
      auto frames = decoder.ParsePayload(rtc::Buffer(p.data(), p.size()), 16000);
      frames.back().frame->Decode(std::vector<int16_t>(320).data());
      continue;
    }
    EXPECT_EQ(320, decoder.PacketDurationRedundant(p.data(), p.size()));
    auto frames = decoder.ParsePayload(rtc::Buffer(p.data(), p.size()), 16000);
    ASSERT_EQ(2u, frames.size());
    EXPECT_EQ(16000u - 320, frames[0].timestamp);
    EXPECT_EQ(320u, frames[0].frame->Duration());
    // Every second packet is "lost" and recovered from the next one's FEC.
    std::vector<int16_t> out(320);
    // Index 0 is the redundant frame and index 1 the primary one, so even packets decode the first
    // and odd packets the second.
    const auto result = frames[i % 2].frame->Decode(out.data());
    ASSERT_TRUE(result);
    EXPECT_EQ(320u, result->num_decoded_samples);
    ++checked;
  }
  EXPECT_GT(checked, stream.packets.size() / 2);
}

}  // namespace
}  // namespace webrtc
