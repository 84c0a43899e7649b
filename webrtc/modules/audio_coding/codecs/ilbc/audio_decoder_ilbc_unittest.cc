#include "webrtc/modules/audio_coding/codecs/ilbc/audio_decoder_ilbc.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/api/audio_codecs/encoded_audio_frame.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc.h"

namespace webrtc {
namespace {

constexpr char kTooLarge[] = "AudioDecoderIlbcImpl::ParsePayload: Payload too large";
constexpr char kInvalid[] = "AudioDecoderIlbcImpl::ParsePayload: Invalid payload";

// A second of espeak-ng speech at 8 kHz coded by our encoder in frames of
// `frame_ms`, concatenated.
std::string EncodedSpeech(int frame_ms) {
  static const std::vector<int16_t> speech =
      kiv_test::EspeakSpeech(8000, "Speech coding turns the voice into a few bits.");
  const size_t block = frame_ms * 8;
  IlbcEncoderInstance* encoder = nullptr;
  EXPECT_EQ(0, WebRtcIlbcfix_EncoderCreate(&encoder));
  EXPECT_EQ(0, WebRtcIlbcfix_EncoderInit(encoder, static_cast<int16_t>(frame_ms)));
  std::string frames;
  for (size_t at = 0; at + block <= speech.size() && at < 8000; at += block) {
    uint8_t bytes[50];
    const int written = WebRtcIlbcfix_Encode(encoder, &speech[at], block, bytes);
    EXPECT_GT(written, 0);
    frames.append(reinterpret_cast<const char*>(bytes), written > 0 ? written : 0);
  }
  WebRtcIlbcfix_EncoderFree(encoder);
  return frames;
}

// What the class's frames of `payloads` (one ParsePayload each) decode to,
// each frame into exactly the room its duration asks for.
std::vector<int16_t> DecodeThroughFrames(AudioDecoder* decoder,
                                         const std::vector<std::string>& payloads) {
  std::vector<int16_t> out;
  uint32_t timestamp = 0;
  for (const std::string& payload : payloads) {
    auto frames = decoder->ParsePayload(rtc::Buffer(payload.data(), payload.size()), timestamp);
    EXPECT_FALSE(frames.empty());
    for (const EncodedAudioFrameResult& result : frames) {
      std::vector<int16_t> samples(result.frame->Duration());
      const auto decoded = result.frame->Decode(samples.data());
      EXPECT_TRUE(decoded);
      if (!decoded) return out;
      EXPECT_EQ(samples.size(), decoded->num_decoded_samples);
      EXPECT_EQ(AudioDecoder::kSpeech, decoded->speech_type);
      out.insert(out.end(), samples.begin(), samples.end());
      timestamp = result.timestamp + static_cast<uint32_t>(result.frame->Duration());
    }
  }
  return out;
}

// What the codec itself makes of the same payloads, from its 30 ms mode.
std::vector<int16_t> DecodeThroughCodec(const std::vector<std::string>& payloads) {
  IlbcDecoderInstance* decoder = nullptr;
  EXPECT_EQ(0, WebRtcIlbcfix_DecoderCreate(&decoder));
  WebRtcIlbcfix_DecoderInit30Ms(decoder);
  std::vector<int16_t> out;
  for (const std::string& payload : payloads) {
    int16_t samples[720];
    int16_t type = 0;
    const int n = WebRtcIlbcfix_Decode(decoder, reinterpret_cast<const uint8_t*>(payload.data()),
                                       payload.size(), samples, &type);
    EXPECT_GT(n, 0);
    out.insert(out.end(), samples, samples + (n > 0 ? n : 0));
  }
  WebRtcIlbcfix_DecoderFree(decoder);
  return out;
}

// The frames cut into payloads of `frames_per_payload` frames of `bytes`.
std::vector<std::string> Payloads(const std::string& frames, size_t bytes, size_t frames_per_payload) {
  std::vector<std::string> payloads;
  const size_t size = bytes * frames_per_payload;
  for (size_t at = 0; at + size <= frames.size(); at += size) payloads.push_back(frames.substr(at, size));
  return payloads;
}

TEST(AudioDecoderIlbcTest, PayloadsSplitIntoTheirFramesOrAreRefusedWithAWarning) {
  struct Case {
    size_t bytes;
    size_t frames;
    uint32_t step;
    const char* warning;  // nullptr: none
  };
  const Case kCases[] = {
      {38, 1, 0, nullptr},    {50, 1, 0, nullptr},      {76, 2, 160, nullptr},
      {100, 2, 240, nullptr}, {114, 3, 160, nullptr},   {150, 3, 240, nullptr},
      // The largest payloads below the limit: 24 frames of 20 ms, 18 of 30 ms.
      {912, 24, 160, nullptr}, {900, 18, 240, nullptr}, {0, 0, 0, nullptr},
      {950, 0, 0, kTooLarge}, {1900, 0, 0, kTooLarge},  {39, 0, 0, kInvalid},
      {1, 0, 0, kInvalid},    {949, 0, 0, kInvalid},
  };
  AudioDecoderIlbcImpl decoder;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bytes);
    kiv_test::CapturingLogSink log;
    rtc::Buffer payload(c.bytes);
    for (size_t i = 0; i < payload.size(); ++i) payload.data()[i] = static_cast<uint8_t>(i);
    const auto frames = decoder.ParsePayload(std::move(payload), 0xFFFFFF00u);
    ASSERT_EQ(c.frames, frames.size());
    for (size_t k = 0; k < frames.size(); ++k) {
      EXPECT_EQ(static_cast<uint32_t>(0xFFFFFF00u + k * c.step), frames[k].timestamp);  // wraps
      EXPECT_EQ(0, frames[k].priority);
      EXPECT_EQ(c.bytes / c.frames == 38 ? 160u : 240u, frames[k].frame->Duration());
    }
    if (c.warning) {
      EXPECT_EQ(1, log.CountExact(c.warning));
      EXPECT_EQ(1u, log.lines().size());
    } else {
      EXPECT_EQ(0u, log.lines().size());
    }
  }
}

TEST(AudioDecoderIlbcTest, TellsItsRateChannelsDurationsAndConcealment) {
  AudioDecoderIlbcImpl decoder;
  EXPECT_EQ(8000, decoder.SampleRateHz());
  EXPECT_EQ(1u, decoder.Channels());
  EXPECT_TRUE(decoder.HasDecodePlc());
  int16_t untouched[240] = {1, 2, 3};
  EXPECT_EQ(0u, decoder.DecodePlc(1, untouched));
  EXPECT_EQ(1, untouched[0]);
  struct Case {
    size_t bytes;
    int duration;
  };
  // What a decode of the payload writes; -2 where it writes nothing.
  const Case kCases[] = {{38, 160}, {76, 320}, {114, 480}, {50, 240}, {100, 480},
                         {150, 720}, {0, -2},  {40, -2},   {152, -2}, {200, -2}};
  const uint8_t bytes[200] = {};
  for (const Case& c : kCases) EXPECT_EQ(c.duration, decoder.PacketDuration(bytes, c.bytes)) << c.bytes;
}

// Created and reset in the 30 ms mode with the enhancer on: the class's
// frames decode sample for sample as the codec from its 30 ms mode does (20
// ms frames through the switch of mode), and after a reset they decode the
// same again (without it the second pass starts from the state the first
// left).
TEST(AudioDecoderIlbcTest, DecodesAsTheCodecFromItsThirtyMillisecondMode) {
  const std::string frames30 = EncodedSpeech(30);
  const std::string frames20 = EncodedSpeech(20);
  ASSERT_GE(frames30.size(), 30u * 50);
  ASSERT_GE(frames20.size(), 45u * 38);
  struct Case {
    std::vector<std::string> payloads;
    size_t samples_per_payload;
  };
  const Case kCases[] = {
      {Payloads(frames30, 50, 1), 240},
      {Payloads(frames30, 50, 3), 720},
      {Payloads(frames20, 38, 2), 320},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.samples_per_payload);
    const std::vector<int16_t> expected = DecodeThroughCodec(c.payloads);
    ASSERT_EQ(c.payloads.size() * c.samples_per_payload, expected.size());
    AudioDecoderIlbcImpl decoder;
    EXPECT_EQ(expected, DecodeThroughFrames(&decoder, c.payloads));
    decoder.Reset();
    EXPECT_EQ(expected, DecodeThroughFrames(&decoder, c.payloads));
  }
}

// The base refuses an output too small for the payload's known duration
// before the codec writes anything.
TEST(AudioDecoderIlbcTest, DecodeRefusesRoomBelowTheDuration) {
  const std::string frames = EncodedSpeech(30).substr(0, 100);
  AudioDecoderIlbcImpl decoder;
  std::vector<int16_t> out(480, 7);
  AudioDecoder::SpeechType type = AudioDecoder::kComfortNoise;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(frames.data());
  EXPECT_EQ(-1, decoder.Decode(bytes, 100, 8000, 479 * 2, out.data(), &type));
  EXPECT_EQ(std::vector<int16_t>(480, 7), out);
  EXPECT_EQ(480, decoder.Decode(bytes, 100, 8000, 480 * 2, out.data(), &type));
  EXPECT_EQ(AudioDecoder::kSpeech, type);
  // A length of neither mode fails in the codec.
  EXPECT_EQ(-1, decoder.Decode(bytes, 40, 8000, 480 * 2, out.data(), &type));
}

}  // namespace
}  // namespace webrtc
