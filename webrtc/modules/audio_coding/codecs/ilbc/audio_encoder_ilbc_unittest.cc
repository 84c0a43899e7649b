/*
 * Drives the encoder through its public methods: the static SDP functions first, then whole
 * encodes, then construction from a codec record and from refused configs. Both SDP functions get
 * the same format in each ptime case and must agree on whether it is usable. The encode test feeds
 * 10 ms blocks and follows the packets by timestamp, size and shared output buffer.
 */
#include "webrtc/modules/audio_coding/codecs/ilbc/audio_encoder_ilbc.h"

#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

// A null ptime leaves the parameter out, which is a different input from an unreadable one such as
// "x".
AudioSdpFormat IlbcFormat(const char* ptime) {
  AudioSdpFormat format("ILBC", 8000, 1);
  if (ptime) format.parameters["ptime"] = ptime;
  return format;
}

TEST(AudioEncoderIlbcTest, PtimeChoosesThePacketLength) {
  struct Case {
    const char* ptime;
    int frame_ms;  // 0: no config
    int bitrate;
  };
  // ptime is expected to round down to whole 10 ms and stay within 20..60: 45 gives 40, 10 gives
  // 20, 100 gives 60. 59 comes down to 50, which is no packet length, so there is no config;
  // negative or non-numeric text counts as no ptime.
  const Case cases[] = {{nullptr, 30, 13333}, {"20", 20, 15200}, {"10", 20, 15200},
                        {"35", 30, 13333},    {"45", 40, 15200}, {"50", 0, 0},
                        {"59", 0, 0},         {"60", 60, 13333}, {"100", 60, 13333},
                        {"-20", 30, 13333},   {"x", 30, 13333}};
  for (const Case& c : cases) {
    const std::optional<AudioEncoderIlbc::Config> config = AudioEncoderIlbc::SdpToConfig(IlbcFormat(c.ptime), 97);
    const std::optional<AudioCodecCaps> caps = AudioEncoderIlbc::QueryAudioEncoder(IlbcFormat(c.ptime));
    ASSERT_EQ(c.frame_ms != 0, config.has_value()) << (c.ptime ? c.ptime : "none");
    ASSERT_EQ(c.frame_ms != 0, caps.has_value());
    if (!config) continue;
    EXPECT_EQ(c.frame_ms, config->frame_size_ms);
    EXPECT_EQ(97, config->payload_type);
    EXPECT_EQ(c.bitrate, caps->default_bitrate_bps);
    EXPECT_EQ(8000, caps->sample_rate_hz);
    EXPECT_EQ(1u, caps->num_channels);
  }
  EXPECT_FALSE(AudioEncoderIlbc::SdpToConfig({"ilbc", 16000, 1}, 97));
  EXPECT_FALSE(AudioEncoderIlbc::SdpToConfig({"ilbc", 8000, 2}, 97));
  EXPECT_FALSE(AudioEncoderIlbc::SdpToConfig({"PCMU", 8000, 1}, 97));
  EXPECT_TRUE(AudioEncoderIlbc::SdpToConfig({"iLbC", 8000, 1}, 97));
}

TEST(AudioEncoderIlbcTest, PacketsCarryOneOrTwoCodecFrames) {
  struct Case {
    int frame_ms;
    size_t blocks;
    size_t bytes;
    int bitrate;
  };
  // A 20 ms frame has 38 bytes, 304 bits / 0.02 s = 15200 bps; a 30 ms frame has 50, 400 bits /
  // 0.03 s = 13333 bps. Packets of 40 and 60 ms double the bytes at the same rate.
  const Case cases[] = {{20, 2, 38, 15200}, {30, 3, 50, 13333}, {40, 4, 76, 15200}, {60, 6, 100, 13333}};
  std::vector<int16_t> block(80);
  for (size_t n = 0; n < 80; ++n) block[n] = static_cast<int16_t>(3000 * ((n / 10) % 2 ? 1 : -1));
  for (const Case& c : cases) {
    AudioEncoderIlbc::Config config;
    config.frame_size_ms = c.frame_ms;
    AudioEncoderIlbc encoder(config);
    EXPECT_EQ(c.blocks, encoder.Num10MsFramesInNextPacket());
    EXPECT_EQ(c.blocks, encoder.Max10MsFramesInAPacket());
    EXPECT_EQ(c.bitrate, encoder.GetTargetBitrate());
    EXPECT_EQ(8000, encoder.SampleRateHz());
    EXPECT_EQ(1u, encoder.NumChannels());
    rtc::Buffer encoded;
    for (int packet = 0; packet < 2; ++packet) {
      for (size_t b = 0; b < c.blocks; ++b) {
        const uint32_t timestamp = static_cast<uint32_t>(1000 + 80 * (packet * c.blocks + b));
        const AudioEncodedInfo info = encoder.Encode(timestamp, block.data(), 80, &encoded);
        if (b + 1 < c.blocks) {
          EXPECT_EQ(0u, info.encoded_bytes);
          continue;
        }
        EXPECT_EQ(c.bytes, info.encoded_bytes) << c.frame_ms;
        // The packet carries its first block's timestamp: at 30 ms the second one reports 1240,
        // although the block completing it came with 1400.
        EXPECT_EQ(1000u + 80 * packet * c.blocks, info.encoded_timestamp);
        EXPECT_EQ(102, info.payload_type);
        EXPECT_EQ(6, info.encoder_type);
      }
    }
    // Encode appends, so the second packet leaves the first in place.
    EXPECT_EQ(2 * c.bytes, encoded.size());
  }
}

TEST(AudioEncoderIlbcTest, CodecInstGivesFrameLengthAndPayloadType) {
  CodecInst inst = {};
  strcpy(inst.plname, "ILBC");
  inst.pltype = 102;
  inst.plfreq = 8000;
  // 320 samples at 8 per ms are 40 ms, hence four blocks below.
  inst.pacsize = 320;
  inst.channels = 1;
  inst.rate = 15200;
  AudioEncoderIlbc encoder(inst);
  EXPECT_EQ(4u, encoder.Num10MsFramesInNextPacket());
  EXPECT_EQ(15200, encoder.GetTargetBitrate());
}

TEST(AudioEncoderIlbcDeathTest, ConstructionRefusesOtherFrameLengths) {
  for (int frame_ms : {0, 10, 50, 70}) {
    AudioEncoderIlbc::Config config;
    config.frame_size_ms = frame_ms;
    // Braces are needed: with parentheses the statement would declare a variable named config.
    EXPECT_DEATH(AudioEncoderIlbc{config}, "Check failed: config.IsOk()") << frame_ms;
  }
}

}  // namespace
}  // namespace webrtc
