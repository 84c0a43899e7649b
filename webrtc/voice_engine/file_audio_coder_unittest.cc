#include "webrtc/voice_engine/file_audio_coder.h"

#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

// A played file's codec is registered with the private module by its SDP
// format: what the built-in decoders can play is taken, whether or not the
// legacy codec table lists the record, and a record no format can name is
// refused without reaching the conversion's checks.
TEST(FileAudioCoderTest, DecodeCodecIsRegisteredByItsFormat) {
  struct Case {
    CodecInst codec;
    int result;
  };
  const Case kCases[] = {
      {{0, "PCMU", 8000, 160, 1, 64000}, 0},
      {{8, "pcma", 8000, 160, 2, 128000}, 0},
      {{102, "ILBC", 8000, 240, 1, 13300}, 0},
      // No row of the codec table, but a decoder the factory makes.
      {{93, "L16", 48000, 480, 1, 768000}, 0},
      {{93, "L16", 44100, 441, 1, 705600}, 0},
      {{120, "opus", 48000, 960, 1, 32000}, 0},
      // Names no SDP format of the conversion (a record from the caller).
      {{120, "opus", 32000, 640, 1, 32000}, -1},
      {{120, "opus", 16000, 320, 2, 32000}, -1},
      {{0, "PCMU", 16000, 320, 1, 128000}, -1},
      {{128, "PCMU", 8000, 160, 1, 64000}, -1},
      {{-1, "PCMU", 8000, 160, 1, 64000}, -1},
      {{0, "nosuch", 8000, 160, 1, 64000}, -1},
  };
  for (const Case& c : kCases) {
    FileAudioCoder coder(1);
    EXPECT_EQ(c.result, coder.SetDecodeCodec(c.codec))
        << c.codec.plname << "/" << c.codec.plfreq << "/" << c.codec.channels;
  }
}

// A 48 kHz L16 record decodes the file's bytes at the rate asked for.
TEST(FileAudioCoderTest, DecodesAFortyEightKilohertzLinearRecord) {
  FileAudioCoder coder(1);
  const CodecInst l16 = {93, "L16", 48000, 480, 1, 768000};
  ASSERT_EQ(0, coder.SetDecodeCodec(l16));
  // 10 ms of big-endian samples of 1000.
  std::vector<int8_t> payload;
  for (int i = 0; i < 480; ++i) {
    payload.push_back(static_cast<int8_t>(1000 >> 8));
    payload.push_back(static_cast<int8_t>(1000 & 0xFF));
  }
  AudioFrame frame;
  bool heard = false;
  for (int call = 0; call < 10 && !heard; ++call) {
    ASSERT_EQ(0, coder.Decode(&frame, 48000, payload.data(), payload.size()));
    ASSERT_EQ(480u, frame.samples_per_channel_);
    heard = frame.data()[479] == 1000;
  }
  EXPECT_TRUE(heard);
}

}  // namespace
}  // namespace webrtc
