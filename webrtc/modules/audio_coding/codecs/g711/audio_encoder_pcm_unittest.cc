/*
 * Tests the G.711 encoders and the 16-bit linear PCM encoder, which share the same packet
 * buffering. The first tests feed 10 ms blocks and check when a packet appears, its timestamp and
 * its bytes. The others check how configurations follow from SDP formats and legacy records, the
 * reported capabilities, and the fatal checks on packet lengths.
 */
#include "webrtc/modules/audio_coding/codecs/g711/audio_encoder_pcm.h"

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/codecs/g711/g711.h"
#include "webrtc/modules/audio_coding/codecs/pcm16b/audio_encoder_pcm16b.h"
#include "webrtc/modules/audio_coding/codecs/pcm16b/pcm16b.h"

namespace webrtc {
namespace {

// Neighbouring samples differ, so lost or reordered samples would show up in the coded bytes. The
// lengths used here stay within the 16-bit range.
std::vector<int16_t> Ramp(size_t n, int start) {
  std::vector<int16_t> samples(n);
  for (size_t i = 0; i < n; ++i)
    samples[i] = static_cast<int16_t>(start + 37 * static_cast<int>(i));
  return samples;
}

// The default packet is 20 ms, two blocks of 80 samples. The first call only buffers and reports 0
// bytes; the second yields 160 bytes with the first block's timestamp, 1000.
TEST(AudioEncoderPcmTest, PcmuPacketOf20Ms) {
  AudioEncoderPcmU encoder{AudioEncoderPcmU::Config()};
  EXPECT_EQ(64000, encoder.GetTargetBitrate());
  EXPECT_EQ(2u, encoder.Num10MsFramesInNextPacket());
  const std::vector<int16_t> first = Ramp(80, -2000), second = Ramp(80, 1000);
  rtc::Buffer encoded;
  AudioEncodedInfo info = encoder.Encode(1000, first.data(), 80, &encoded);
  EXPECT_EQ(0u, info.encoded_bytes);
  info = encoder.Encode(1080, second.data(), 80, &encoded);
  ASSERT_EQ(160u, info.encoded_bytes);
  EXPECT_EQ(1000u, info.encoded_timestamp);
  EXPECT_EQ(0, info.payload_type);
  EXPECT_EQ(4, info.encoder_type);
  std::vector<int16_t> both = first;
  both.insert(both.end(), second.begin(), second.end());
  // Coding both blocks in one direct call gives the reference, so the packet must join them
  // without a gap.
  std::vector<uint8_t> expected(160);
  WebRtcG711_EncodeU(both.data(), 160, expected.data());
  EXPECT_EQ(expected, std::vector<uint8_t>(encoded.data(), encoded.data() + encoded.size()));
}

// The configuration leaves the frame length at its default of 10 ms, so each block of 160 samples
// per channel completes a packet: 320 samples of 2 bytes make 640 bytes.
TEST(AudioEncoderPcmTest, L16StereoPacketOf10Ms) {
  AudioEncoderPcm16B::Config config;
  config.sample_rate_hz = 16000;
  config.num_channels = 2;
  AudioEncoderPcm16B encoder(config);
  EXPECT_EQ(512000, encoder.GetTargetBitrate());
  const std::vector<int16_t> block = Ramp(320, -5000);
  rtc::Buffer encoded;
  for (uint32_t timestamp : {0u, 160u}) {
    // The encoder appends, so without this the second packet would follow the first and the
    // decoded sample count would be wrong.
    encoded.Clear();
    const AudioEncodedInfo info = encoder.Encode(timestamp, block.data(), 320, &encoded);
    EXPECT_EQ(640u, info.encoded_bytes);
    EXPECT_EQ(timestamp, info.encoded_timestamp);
    EXPECT_EQ(0, info.encoder_type);
    std::vector<int16_t> decoded(320);
    EXPECT_EQ(320u, WebRtcPcm16b_Decode(encoded.data(), encoded.size(), decoded.data()));
    EXPECT_EQ(block, decoded);
  }
}

// Without the Reset, the block at 800 would complete a packet stamped 0. With it, that block
// starts a new packet, which the block at 880 completes.
TEST(AudioEncoderPcmTest, ResetDropsBufferedAudio) {
  AudioEncoderPcmA encoder{AudioEncoderPcmA::Config()};
  const std::vector<int16_t> block(80, 100);
  rtc::Buffer encoded;
  encoder.Encode(0, block.data(), 80, &encoded);
  encoder.Reset();
  EXPECT_EQ(0u, encoder.Encode(800, block.data(), 80, &encoded).encoded_bytes);
  const AudioEncodedInfo info = encoder.Encode(880, block.data(), 80, &encoded);
  EXPECT_EQ(160u, info.encoded_bytes);
  EXPECT_EQ(800u, info.encoded_timestamp);
  EXPECT_EQ(3, info.encoder_type);
}

TEST(AudioEncoderPcmTest, ConfigFromSdp) {
  struct Case {
    const char* ptime;  // Null: none.
    int frame_ms;
  };
  // The first four are rounded down and limited to 10 to 60 ms. The rest, absent, negative, not a
  // number, zero or too large, leave the default of 20 ms.
  const Case kCases[] = {{"35", 30}, {"5", 10}, {"100", 60}, {"20", 20},  {nullptr, 20},
                         {"-20", 20}, {"abc", 20}, {"0", 20}, {"99999999999", 20}};
  for (const Case& c : kCases) {
    AudioSdpFormat format("PCMA", 8000, 1);
    if (c.ptime)
      format.parameters["ptime"] = c.ptime;
    const std::optional<AudioEncoderPcmA::Config> config =
        AudioEncoderPcmA::SdpToConfig(format, 8);
    ASSERT_TRUE(config);
    EXPECT_EQ(c.frame_ms, config->frame_size_ms) << (c.ptime ? c.ptime : "none");
  }
  // Each refusal has one cause: the other law's name, a rate other than 8000, and no channels.
  EXPECT_FALSE(AudioEncoderPcmA::SdpToConfig(AudioSdpFormat("PCMU", 8000, 1), 8));
  EXPECT_FALSE(AudioEncoderPcmU::SdpToConfig(AudioSdpFormat("pcmu", 16000, 1), 0));
  EXPECT_FALSE(AudioEncoderPcmU::SdpToConfig(AudioSdpFormat("pcmu", 8000, 0), 0));
  EXPECT_EQ(2u, AudioEncoderPcmU::SdpToConfig(AudioSdpFormat("pcmu", 8000, 2), 0)->num_channels);

  AudioSdpFormat l16("L16", 32000, 2);
  const std::optional<AudioEncoderPcm16B::Config> config = AudioEncoderPcm16B::SdpToConfig(l16, 99);
  ASSERT_TRUE(config);
  // With no ptime given, L16 falls back to 10 ms, not the 20 ms of G.711.
  EXPECT_EQ(10, config->frame_size_ms);
  EXPECT_EQ(32000, config->sample_rate_hz);
  EXPECT_EQ(99, config->payload_type);
}

// G.711 reports 64000 bps for 1, 2 and 5 channels alike, whereas L16 scales with the channels:
// 8000 Hz in stereo gives 8000 * 2 * 16 = 256000.
TEST(AudioEncoderPcmTest, Capabilities) {
  for (size_t channels : {1u, 2u, 5u}) {
    const std::optional<AudioCodecCaps> caps =
        AudioEncoderPcmU::QueryAudioEncoder(AudioSdpFormat("PCMU", 8000, channels));
    ASSERT_TRUE(caps);
    EXPECT_EQ(64000, caps->default_bitrate_bps);
    EXPECT_EQ(64000, caps->max_bitrate_bps);
    EXPECT_EQ(channels, caps->num_channels);
    EXPECT_EQ(8000, caps->sample_rate_hz);
    EXPECT_TRUE(caps->allow_comfort_noise);
  }
  EXPECT_TRUE(AudioEncoderPcmA::QueryAudioEncoder(AudioSdpFormat("pcma", 8000, 2)));
  struct Case {
    int rate;
    bool supported;
  };
  // 44100 Hz is refused here as an SDP format, although the L16 decoder test splits payloads at
  // that rate.
  for (const Case& c : {Case{8000, true}, Case{16000, true}, Case{32000, true},
                        Case{48000, true}, Case{44100, false}, Case{24000, false}}) {
    const std::optional<AudioCodecCaps> caps =
        AudioEncoderPcm16B::QueryAudioEncoder(AudioSdpFormat("L16", c.rate, 2));
    ASSERT_EQ(c.supported, caps.has_value()) << c.rate;
    if (caps)
      EXPECT_EQ(c.rate * 2 * 16, caps->default_bitrate_bps);
  }
}

// The fields are payload type, name, rate, packet size, channels and bitrate. The packet size is
// in samples per channel: 240 at 8 per millisecond is 30 ms, and 640 at 32 per millisecond is 20
// ms.
TEST(AudioEncoderPcmTest, ConfigFromCodecInst) {
  const CodecInst pcma = {118, "PCMA", 8000, 240, 2, 64000};
  AudioEncoderPcmA a(pcma);
  EXPECT_EQ(3u, a.Num10MsFramesInNextPacket());
  EXPECT_EQ(2u, a.NumChannels());
  const CodecInst l16 = {109, "L16", 32000, 640, 1, 512000};
  AudioEncoderPcm16B b(l16);
  EXPECT_EQ(2u, b.Num10MsFramesInNextPacket());
  EXPECT_EQ(32000, b.SampleRateHz());
  const CodecInst odd = {109, "L16", 32000, 100, 1, 512000};
  // 100 samples at 32 per millisecond leave a remainder of 4, so the record names no whole number
  // of milliseconds.
  EXPECT_DEATH(AudioEncoderPcm16B{odd}, "pacsize % samples_per_ms == 0");
}

// A Config can hold 25 ms, because setting the field checks nothing; the encoder's constructor
// makes it fatal.
TEST(AudioEncoderPcmDeathTest, RefusesFrameSizeNotMultipleOf10) {
  AudioEncoderPcmU::Config config;
  config.frame_size_ms = 25;
  EXPECT_DEATH(AudioEncoderPcmU{config}, "Frame size must be an integer multiple of 10 ms.");
}

}  // namespace
}  // namespace webrtc
