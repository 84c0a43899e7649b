/*
 * Checks the Opus decoder on a stereo packet made by the real encoder and on a hand-written packet
 * too short for a duration estimate. The cases cover the per-channel duration against the
 * interleaved sample count, the check of output room, and frames from ParsePayload.
 */
#include "webrtc/modules/audio_coding/codecs/opus/audio_decoder_opus.h"

#include <math.h>

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/api/audio_codecs/encoded_audio_frame.h"
#include "webrtc/modules/audio_coding/codecs/opus/audio_encoder_opus.h"

namespace webrtc {
namespace {

// Encodes two blocks of 480 stereo samples. The first call only fills the encoder's buffer; the
// second completes the 20 ms packet.
rtc::Buffer StereoPacket() {
  AudioEncoderOpusConfig config;
  config.num_channels = 2;
  config.application = AudioEncoderOpusConfig::ApplicationMode::kAudio;
  AudioEncoderOpus encoder(config, 111);
  std::vector<int16_t> block(960);
  // i / 2 gives both channels of a sample pair the same value.
  for (size_t i = 0; i < block.size(); ++i)
    block[i] = static_cast<int16_t>(6000 * sin(2 * M_PI * 300 * (i / 2) / 48000.0));
  rtc::Buffer out;
  encoder.Encode(0, block.data(), block.size(), &out);
  encoder.Encode(480, block.data(), block.size(), &out);
  return out;
}

TEST(AudioDecoderOpusTest, StereoFrameDecodesToAllSamplesAndChecksRoom) {
  AudioDecoderOpusImpl decoder(2, 48000);
  const rtc::Buffer packet = StereoPacket();
  // Durations count one channel: 960 samples are 20 ms at 48 kHz, so the output needs 1920 values.
  ASSERT_EQ(960, decoder.PacketDuration(packet.data(), packet.size()));
  std::vector<int16_t> out(1920);
  AudioDecoder::SpeechType type;
  // One sample short: refused before the library is called.
  EXPECT_EQ(-1, decoder.Decode(packet.data(), packet.size(), 48000, 1919 * 2, out.data(), &type));
  EXPECT_EQ(1920, decoder.Decode(packet.data(), packet.size(), 48000, 1920 * 2, out.data(), &type));
  EXPECT_EQ(AudioDecoder::kSpeech, type);
  auto frames = decoder.ParsePayload(rtc::Buffer(packet.data(), packet.size()), 5000);
  ASSERT_EQ(1u, frames.size());  // no FEC in this packet
  EXPECT_EQ(960u, frames[0].frame->Duration());
  const auto result = frames[0].frame->Decode(out.data());
  ASSERT_TRUE(result);
  EXPECT_EQ(1920u, result->num_decoded_samples);
  // The frame must hand on the pitch of the decode it has just run.
  EXPECT_EQ(decoder.last_pitch(), result->pitch);
}

TEST(AudioDecoderOpusTest, PacketsWithoutADurationAreRefused) {
  AudioDecoderOpusImpl decoder(1, 16000);
  const uint8_t celt_2_5ms[] = {0x80, 0x00};  // 40 samples at 16 kHz: no estimate
  std::vector<int16_t> out(5760);
  AudioDecoder::SpeechType type;
  EXPECT_EQ(0, decoder.PacketDuration(celt_2_5ms, 2));
  // A zero duration would fit into zero bytes of room, so a plain size comparison is not enough to
  // refuse this packet.
  EXPECT_EQ(-1, decoder.Decode(celt_2_5ms, 2, 16000, 0, out.data(), &type));
  decoder.Reset();
  // Rate and channels are fixed at creation and survive Reset.
  EXPECT_EQ(16000, decoder.SampleRateHz());
  EXPECT_EQ(1u, decoder.Channels());
}

}  // namespace
}  // namespace webrtc
