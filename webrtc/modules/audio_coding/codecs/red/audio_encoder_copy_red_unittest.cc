/*
 * Tests the redundancy wrapper around a scripted speech encoder whose payload bytes carry the
 * number of the call that made them. The wrapper owns the scripted encoder, while the fixture
 * keeps a raw pointer for queuing sizes and a log for seeing which calls got through. A test
 * queues sizes with Script, encodes, then compares the bytes and the reported blocks. The death
 * tests cover the two fatal checks, for a nested wrapper and for a missing speech encoder.
 */
#include "webrtc/modules/audio_coding/codecs/red/audio_encoder_copy_red.h"

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/codecs/test/scripted_audio_encoder.h"

namespace webrtc {
namespace {

constexpr int kRedPayloadType = 127;

class CopyRedTest : public ::testing::Test {
 protected:
  CopyRedTest() {
    auto speech = std::make_unique<ScriptedAudioEncoder>(16000, 1, 1, &log_);
    // Taken before ownership moves into config; valid as long as red_ lives.
    speech_ = speech.get();
    AudioEncoderCopyRed::Config config;
    config.payload_type = kRedPayloadType;
    config.speech_encoder = std::move(speech);
    red_ = std::make_unique<AudioEncoderCopyRed>(std::move(config));
  }

  AudioEncodedInfo Encode(uint32_t timestamp) {
    // Cleared on each call, so Bytes() shows the output of one packet only.
    encoded_.Clear();
    return red_->Encode(timestamp, samples_.data(), samples_.size(), &encoded_);
  }

  std::vector<uint8_t> Bytes() const {
    return std::vector<uint8_t>(encoded_.data(), encoded_.data() + encoded_.size());
  }

  // Declared before red_ and so destroyed after it, because the encoder inside red_ holds a
  // pointer to this log.
  ScriptedAudioEncoder::Log log_;
  ScriptedAudioEncoder* speech_;
  std::unique_ptr<AudioEncoderCopyRed> red_;
  // 10 ms of mono audio at 16 kHz.
  std::vector<int16_t> samples_ = std::vector<int16_t>(160);
  rtc::Buffer encoded_;
};

TEST_F(CopyRedTest, CarriesThePreviousPayloadAfterTheNewOne) {
  speech_->Script({3, 2, 0, 4});
  AudioEncodedInfo info = Encode(100);
  EXPECT_EQ(kRedPayloadType, info.payload_type);
  ASSERT_EQ(1u, info.redundant.size());
  EXPECT_EQ(3u, info.encoded_bytes);
  EXPECT_EQ(std::vector<uint8_t>({1, 1, 1}), Bytes());
  EXPECT_EQ(96, info.redundant[0].payload_type);
  EXPECT_EQ(100u, info.redundant[0].encoded_timestamp);

  info = Encode(260);
  ASSERT_EQ(2u, info.redundant.size());
  EXPECT_EQ(5u, info.encoded_bytes);
  // Call 2's two bytes come first, then call 1's three.
  EXPECT_EQ(std::vector<uint8_t>({2, 2, 1, 1, 1}), Bytes());
  EXPECT_EQ(2u, info.redundant[0].encoded_bytes);
  EXPECT_EQ(260u, info.redundant[0].encoded_timestamp);
  EXPECT_EQ(3u, info.redundant[1].encoded_bytes);
  EXPECT_EQ(100u, info.redundant[1].encoded_timestamp);
  EXPECT_EQ(260u, info.encoded_timestamp);
  EXPECT_EQ(1, info.encoder_type);

  // An empty primary sends nothing and keeps the secondary.
  info = Encode(420);
  EXPECT_EQ(0u, info.encoded_bytes);
  EXPECT_EQ(kRedPayloadType, info.payload_type);
  EXPECT_TRUE(info.redundant.empty());
  EXPECT_EQ(0u, encoded_.size());

  info = Encode(580);
  ASSERT_EQ(2u, info.redundant.size());
  // The empty third call still counted, so the new bytes are 4s; the copy behind them is from call
  // 2, at timestamp 260.
  EXPECT_EQ(std::vector<uint8_t>({4, 4, 4, 4, 2, 2}), Bytes());
  EXPECT_EQ(260u, info.redundant[1].encoded_timestamp);
}

TEST_F(CopyRedTest, ResetForgetsThePreviousPayload) {
  speech_->Script({3, 2});
  Encode(0);
  red_->Reset();
  EXPECT_EQ(1, log_.resets);
  // Without the reset this packet would hold two blocks and 5 bytes.
  const AudioEncodedInfo info = Encode(160);
  EXPECT_EQ(1u, info.redundant.size());
  EXPECT_EQ(2u, info.encoded_bytes);
}

TEST_F(CopyRedTest, PassesSettingsToTheSpeechEncoder) {
  EXPECT_EQ(16000, red_->SampleRateHz());
  // The fixed bitrate that ScriptedAudioEncoder returns.
  EXPECT_EQ(12345, red_->GetTargetBitrate());
  red_->OnReceivedTargetAudioBitrate(32000);
  EXPECT_EQ(std::vector<int>({32000}), log_.bandwidths);
  EXPECT_FALSE(red_->GetDtx());
  const auto contained = red_->ReclaimContainedEncoders();
  ASSERT_EQ(1u, contained.size());
  EXPECT_EQ(speech_, contained[0]->get());
}

TEST(CopyRedDeathTest, RefusesNesting) {
  ScriptedAudioEncoder::Log log;
  AudioEncoderCopyRed::Config inner;
  inner.payload_type = 100;
  inner.speech_encoder = std::make_unique<ScriptedAudioEncoder>(8000, 1, 1, &log);
  AudioEncoderCopyRed::Config outer;
  outer.payload_type = 101;
  outer.speech_encoder = std::make_unique<AudioEncoderCopyRed>(std::move(inner));
  // Reaches through the inner wrapper to its scripted encoder, which needs a non-empty payload:
  // with 0 bytes the inner wrapper reports no redundant blocks and the outer check would pass.
  auto* scripted = static_cast<ScriptedAudioEncoder*>(
      outer.speech_encoder->ReclaimContainedEncoders()[0]->get());
  scripted->Script({5});
  AudioEncoderCopyRed red(std::move(outer));
  std::vector<int16_t> samples(80);
  rtc::Buffer encoded;
  EXPECT_DEATH(red.Encode(0, samples.data(), samples.size(), &encoded),
               "Cannot use nested redundant encoders.");
  // A default Config has a null speech_encoder, so the constructor itself dies.
  EXPECT_DEATH(AudioEncoderCopyRed{AudioEncoderCopyRed::Config()}, "Speech encoder not provided.");
}

}  // namespace
}  // namespace webrtc
