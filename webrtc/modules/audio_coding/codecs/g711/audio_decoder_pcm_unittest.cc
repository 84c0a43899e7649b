/*
 * Tests the G.711 decoders together with the 16-bit linear PCM decoder, which splits payloads in
 * the same way. One test feeds payloads of several lengths to ParsePayload and decodes each
 * resulting frame. The other calls Decode directly, comparing it with the raw G.711 function and
 * checking the limits on output room.
 */
#include "webrtc/modules/audio_coding/codecs/g711/audio_decoder_pcm.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/api/audio_codecs/encoded_audio_frame.h"
#include "webrtc/modules/audio_coding/codecs/g711/g711.h"
#include "webrtc/modules/audio_coding/codecs/pcm16b/audio_decoder_pcm16b.h"

namespace webrtc {
namespace {

// One payload and its expected split. timestamp_step is in samples per channel, and is 0 where a
// single frame leaves no step to check.
struct SplitCase {
  const char* name;
  std::unique_ptr<AudioDecoder> decoder;
  size_t payload_bytes;
  size_t frame_bytes;
  uint32_t timestamp_step;
  size_t frames;
};

// Payloads are halved while the parts stay at 20 ms or more: 480 mono PCMU bytes are 60 ms and
// give two frames of 30 ms, while 1280 bytes are 160 ms and give eight of 20 ms.
TEST(AudioDecoderPcmTest, PayloadsSplitIntoTwentyMillisecondsOrMore) {
  SplitCase cases[] = {
      {"PCMU 160", std::make_unique<AudioDecoderPcmU>(1), 160, 160, 0, 1},
      {"PCMU 480", std::make_unique<AudioDecoderPcmU>(1), 480, 240, 240, 2},
      {"PCMU 1280", std::make_unique<AudioDecoderPcmU>(1), 1280, 160, 160, 8},
      {"PCMA stereo 640", std::make_unique<AudioDecoderPcmA>(2), 640, 320, 160, 2},
      {"L16 16k 1280", std::make_unique<AudioDecoderPcm16B>(16000, 1), 1280, 640, 320, 2},
      // 44100 Hz has no whole samples per millisecond: 10 ms units still split.
      {"L16 44.1k stereo 40 ms", std::make_unique<AudioDecoderPcm16B>(44100, 2), 7056, 3528, 882, 2},
  };
  // By reference, because the unique_ptr in a case cannot be copied.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    rtc::Buffer payload(c.payload_bytes);
    for (size_t i = 0; i < payload.size(); ++i)
      payload.data()[i] = static_cast<uint8_t>(i * 7);
    const auto frames = c.decoder->ParsePayload(std::move(payload), 1000);
    ASSERT_EQ(c.frames, frames.size());
    for (size_t k = 0; k < frames.size(); ++k) {
      EXPECT_EQ(1000 + k * c.timestamp_step, frames[k].timestamp);
      EXPECT_EQ(0, frames[k].priority);
      // One int16_t per payload byte is enough: G.711 yields one sample per byte and L16 one per
      // two bytes.
      std::vector<int16_t> out(c.frame_bytes);
      const auto result = frames[k].frame->Decode(out.data());
      ASSERT_TRUE(result);
      // Duration counts samples per channel and the decode result counts all channels, hence the
      // factor.
      EXPECT_EQ(frames[k].frame->Duration() * c.decoder->Channels(), result->num_decoded_samples);
      EXPECT_EQ(AudioDecoder::kSpeech, result->speech_type);
      EXPECT_EQ(0, result->pitch);
    }
  }
}

TEST(AudioDecoderPcmTest, DecodesWhatTheEncoderWroteAndRefusesASmallOutput) {
  const int16_t speech[4] = {0, 1000, -1000, 32000};
  uint8_t coded[4];
  WebRtcG711_EncodeU(speech, 4, coded);
  AudioDecoderPcmU decoder(1);
  int16_t out[4];
  AudioDecoder::SpeechType type;
  // The room is given in bytes: four samples need 8, so 6 is refused and 8 on the next call is
  // just enough.
  EXPECT_EQ(-1, decoder.Decode(coded, 4, 8000, 6, out, &type));
  ASSERT_EQ(4, decoder.Decode(coded, 4, 8000, 8, out, &type));
  int16_t expected[4];
  int16_t expected_type;
  WebRtcG711_DecodeU(coded, 4, expected, &expected_type);
  EXPECT_EQ(std::vector<int16_t>(expected, expected + 4), std::vector<int16_t>(out, out + 4));
  EXPECT_EQ(8000, decoder.SampleRateHz());
  EXPECT_EQ(2, AudioDecoderPcmU(2).PacketDuration(coded, 4));
  // A partial trailing sample group is not decoded past the checked room.
  AudioDecoderPcmU stereo(2);
  AudioDecoderPcm16B l16(16000, 2);
  const uint8_t odd[7] = {1, 2, 3, 4, 5, 6, 7};
  int16_t room[4] = {0, 0, 0, 0};
  // Both calls have room for exactly two samples, 4 bytes. Three G.711 bytes hold one whole stereo
  // group, and so do seven L16 bytes, whose group is 4 bytes long.
  EXPECT_EQ(2, stereo.Decode(odd, 3, 8000, 4, room, &type));
  EXPECT_EQ(2, l16.Decode(odd, 7, 16000, 4, room, &type));
  EXPECT_EQ(2, AudioDecoderPcm16B(16000, 1).PacketDuration(coded, 4));
}

}  // namespace
}  // namespace webrtc
