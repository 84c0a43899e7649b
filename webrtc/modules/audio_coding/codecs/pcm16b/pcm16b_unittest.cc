/*
 * Checks the byte order of the PCM16 conversion against fixed bytes, then against sox, which reads
 * a file of encoded samples and writes it back little-endian for comparison with the input.
 */
#include "webrtc/modules/audio_coding/codecs/pcm16b/pcm16b.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"

namespace {

TEST(Pcm16bTest, WritesMostSignificantByteFirst) {
  const int16_t sample = 0x1234;
  uint8_t bytes[2];
  EXPECT_EQ(2u, WebRtcPcm16b_Encode(&sample, 1, bytes));
  EXPECT_EQ(0x12, bytes[0]);
  EXPECT_EQ(0x34, bytes[1]);

  // Five bytes hold two whole samples; the 99 left in the third slot shows that the odd 0x77
  // produced no write.
  const uint8_t five[] = {0x12, 0x34, 0xFF, 0xFE, 0x77};
  int16_t decoded[3] = {0, 0, 99};
  EXPECT_EQ(2u, WebRtcPcm16b_Decode(five, sizeof(five), decoded));
  EXPECT_EQ(0x1234, decoded[0]);
  EXPECT_EQ(-2, decoded[1]);
  EXPECT_EQ(99, decoded[2]);
}

// sox, told the bytes are big-endian signed 16-bit, reads back every value.
TEST(Pcm16bTest, SoxReadsEncodedSamplesUnchanged) {
  std::vector<int16_t> samples;
  for (int x = -32768; x <= 32767; x += 7)
    samples.push_back(static_cast<int16_t>(x));
  // Steps of 7 from -32768 end at 32766, so the maximum has to be added separately.
  samples.push_back(32767);
  std::string encoded(2 * samples.size(), '\0');
  WebRtcPcm16b_Encode(samples.data(), samples.size(),
                      reinterpret_cast<uint8_t*>(&encoded[0]));
  kiv_test::ScopedTempDir dir;
  const std::string path = dir.Write("l16.raw", encoded);
  // -D turns off dither, which could otherwise change sample values.
  kiv_test::ChildProcess sox({"sox", "-D", "-t", "raw", "-r", "16000", "-e", "signed", "-b",
                              "16", "-B", "-c", "1", path, "-t", "raw", "-e", "signed", "-b",
                              "16", "-L", dir.File("out.raw")});
  EXPECT_EQ(0, sox.Wait(60000));
  const std::string out = dir.Read("out.raw");
  ASSERT_EQ(encoded.size(), out.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    // Each char passes through uint8_t first: where char is signed, a low byte such as 0xFE would
    // sign-extend and swamp the high byte.
    const int16_t read = static_cast<int16_t>(static_cast<uint8_t>(out[2 * i]) |
                                              (static_cast<uint8_t>(out[2 * i + 1]) << 8));
    ASSERT_EQ(samples[i], read) << i;
  }
}

}  // namespace
