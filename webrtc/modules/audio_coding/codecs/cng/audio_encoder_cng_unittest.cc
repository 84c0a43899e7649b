/*
 * Drives the comfort-noise wrapper with a scripted detector and a scripted speech encoder, so a
 * test decides which packets count as speech and how many bytes a block yields. Wrapper builds the
 * encoder, hands it both fakes and keeps their logs; EncodePacket then feeds silent blocks until a
 * packet is complete. The tests compare the returned info with the logs, which tell what reached
 * the detector and the speech encoder. The death tests expect a refusal when a configuration or a
 * call breaks the rules.
 */
#include "webrtc/modules/audio_coding/codecs/cng/audio_encoder_cng.h"

#include <deque>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/codecs/test/scripted_audio_encoder.h"

namespace webrtc {
namespace {

constexpr int kRateHz = 8000;
constexpr size_t kBlock = kRateHz / 100;
constexpr int kCngPayloadType = 13;

// Answers each call with the next scripted decision (passive when none is
// left) and records the sizes it was asked about.
class ScriptedVad : public Vad {
 public:
  struct Log {
    std::vector<size_t> call_samples;
    int resets = 0;
  };
  ScriptedVad(std::deque<Activity> script, Log* log) : script_(std::move(script)), log_(log) {}

  // The size is logged before the script is looked at, so calls answered with the passive default
  // are counted too.
  Activity VoiceActivity(const int16_t*, size_t num_samples, int sample_rate_hz) override {
    EXPECT_EQ(kRateHz, sample_rate_hz);
    log_->call_samples.push_back(num_samples);
    if (script_.empty())
      return kPassive;
    const Activity next = script_.front();
    script_.pop_front();
    return next;
  }
  void Reset() override { ++log_->resets; }

 private:
  std::deque<Activity> script_;
  Log* log_;
};

// The fakes keep pointers to speech_log and vad_log, so a Wrapper must stay where it was built.
// The logs are declared before cng and are therefore destroyed after it.
struct Wrapper {
  Wrapper(size_t frames_per_packet, std::deque<Vad::Activity> decisions,
          int sid_interval_ms = 100) {
    auto speech = std::make_unique<ScriptedAudioEncoder>(kRateHz, 1, frames_per_packet,
                                                         &speech_log);
    // Ownership moves into the config below; this raw pointer serves for scripting as long as cng
    // holds the encoder.
    speech_encoder = speech.get();
    AudioEncoderCng::Config config;
    config.speech_encoder = std::move(speech);
    config.vad = std::make_unique<ScriptedVad>(std::move(decisions), &vad_log);
    config.sid_frame_interval_ms = sid_interval_ms;
    config.payload_type = kCngPayloadType;
    cng = std::make_unique<AudioEncoderCng>(std::move(config));
  }

  // Feeds one packet of 10 ms blocks and returns the last block's result.
  AudioEncodedInfo EncodePacket() {
    AudioEncodedInfo info;
    for (size_t i = 0; i < cng->Num10MsFramesInNextPacket(); ++i) {
      const size_t before = encoded.size();
      info = cng->Encode(timestamp, silence.data(), silence.size(), &encoded);
      // Output is appended, so the buffer must grow by exactly the reported size.
      EXPECT_EQ(before + info.encoded_bytes, encoded.size());
      // Only the block that completes the packet may yield bytes.
      if (i + 1 < cng->Num10MsFramesInNextPacket())
        EXPECT_EQ(0u, info.encoded_bytes);
      timestamp += kBlock;
    }
    return info;
  }

  ScriptedAudioEncoder::Log speech_log;
  ScriptedVad::Log vad_log;
  ScriptedAudioEncoder* speech_encoder;
  std::unique_ptr<AudioEncoderCng> cng;
  std::vector<int16_t> silence = std::vector<int16_t>(kBlock, 0);
  rtc::Buffer encoded;
  uint32_t timestamp = 1000;
};

TEST(AudioEncoderCngTest, DetectorSeesAtMostThirtyMsAtOnce) {
  struct Case {
    size_t frames;
    std::vector<size_t> vad_blocks;
  };
  // 40 ms is split as 20 + 20, not 30 + 10, and 60 ms as 30 + 30. The empty script makes the first
  // half passive, so the second half is judged too.
  const Case kCases[] = {{1, {1}}, {2, {2}}, {3, {3}}, {4, {2, 2}}, {6, {3, 3}}};
  for (const Case& c : kCases) {
    Wrapper wrapper(c.frames, {});
    wrapper.EncodePacket();
    std::vector<size_t> expected;
    for (size_t blocks : c.vad_blocks)
      expected.push_back(blocks * kBlock);
    EXPECT_EQ(expected, wrapper.vad_log.call_samples) << c.frames << " blocks";
  }
  // An active first half ends the judging.
  Wrapper active(6, {Vad::kActive});
  // The bytes come on the sixth block, because a speech packet must be delivered exactly when it
  // is complete.
  active.speech_encoder->Script({0, 0, 0, 0, 0, 7});
  active.EncodePacket();
  EXPECT_EQ(std::vector<size_t>({3 * kBlock}), active.vad_log.call_samples);
}

TEST(AudioEncoderCngTest, ActivePacketsGoThroughTheSpeechEncoder) {
  Wrapper wrapper(3, {Vad::kActive});
  wrapper.speech_encoder->Script({0, 0, 11});
  const AudioEncodedInfo info = wrapper.EncodePacket();
  EXPECT_EQ(11u, info.encoded_bytes);
  // 96 differs from kCngPayloadType, so this info comes from the speech encoder.
  EXPECT_EQ(96, info.payload_type);
  EXPECT_TRUE(info.speech);
  // Every block carries the packet's first timestamp.
  EXPECT_EQ(std::vector<uint32_t>({1000, 1000, 1000}), wrapper.speech_log.timestamps);
}

TEST(AudioEncoderCngTest, OneForcedSidAfterSpeech) {
  Wrapper wrapper(6, {Vad::kActive});
  wrapper.speech_encoder->Script({0, 0, 0, 0, 0, 20});
  EXPECT_EQ(20u, wrapper.EncodePacket().encoded_bytes);
  wrapper.encoded.Clear();
  // The script is used up, so this packet is passive. Its first block is forced out as a SID and
  // the other five stay inside the 100 ms interval, which leaves a single frame.
  const AudioEncodedInfo info = wrapper.EncodePacket();
  EXPECT_EQ(9u, info.encoded_bytes);  // Level and 8 coefficients.
  EXPECT_EQ(9u, wrapper.encoded.size());
  // The energy of silence exceeds no level of the table, which gives level byte 94.
  EXPECT_EQ(94, wrapper.encoded.data()[0]);
  EXPECT_EQ(kCngPayloadType, info.payload_type);
  // 1000 + 480 = 1480, the time of the second packet's first block.
  EXPECT_EQ(1000u + 6 * kBlock, info.encoded_timestamp);
  EXPECT_FALSE(info.speech);
  EXPECT_TRUE(info.send_even_if_empty);
}

// 20 ms passive packets with a 100 ms SID interval: SIDs in the first and
// the sixth packet, nothing in the four between, sent even if empty.
TEST(AudioEncoderCngTest, SidIntervalOverPassivePackets) {
  Wrapper wrapper(2, {});
  std::vector<size_t> bytes;
  for (int packet = 0; packet < 11; ++packet) {
    const AudioEncodedInfo info = wrapper.EncodePacket();
    bytes.push_back(info.encoded_bytes);
    EXPECT_TRUE(info.send_even_if_empty);
    EXPECT_FALSE(info.speech);
    EXPECT_EQ(kCngPayloadType, info.payload_type);
  }
  // A SID's own block counts as 10 ms, so the next SID is due ten blocks later: blocks 0, 10 and
  // 20 lie in packets 0, 5 and 10.
  EXPECT_EQ(std::vector<size_t>({9, 0, 0, 0, 0, 9, 0, 0, 0, 0, 9}), bytes);
  EXPECT_TRUE(wrapper.speech_log.timestamps.empty());
}

TEST(AudioEncoderCngTest, ResetForcesTheNextSid) {
  Wrapper wrapper(2, {});
  EXPECT_EQ(9u, wrapper.EncodePacket().encoded_bytes);
  // The 100 ms interval is still running here, so the 9 bytes after Reset can only come from a
  // forced frame.
  EXPECT_EQ(0u, wrapper.EncodePacket().encoded_bytes);
  wrapper.cng->Reset();
  EXPECT_EQ(1, wrapper.vad_log.resets);
  EXPECT_EQ(1, wrapper.speech_log.resets);
  EXPECT_EQ(9u, wrapper.EncodePacket().encoded_bytes);
}

TEST(AudioEncoderCngTest, PassesSettingsOn) {
  Wrapper wrapper(2, {});
  EXPECT_EQ(kRateHz, wrapper.cng->SampleRateHz());
  EXPECT_EQ(1u, wrapper.cng->NumChannels());
  EXPECT_EQ(12345, wrapper.cng->GetTargetBitrate());
  wrapper.cng->OnReceivedTargetAudioBitrate(20000);
  EXPECT_EQ(std::vector<int>({20000}), wrapper.speech_log.bandwidths);
  EXPECT_FALSE(wrapper.cng->GetDtx());
  // The object that was moved into the config must be the very one still held.
  EXPECT_EQ(wrapper.speech_encoder, wrapper.cng->ReclaimContainedEncoders()[0]->get());
}

TEST(AudioEncoderCngDeathTest, RefusesBadConfigurations) {
  ScriptedAudioEncoder::Log log;
  struct Case {
    size_t speech_channels;
    size_t frames;
    int interval_ms;
    int coefficients;
  };
  // Each row spoils one setting: two channels, order 13, order 0, and a SID interval of 50 ms
  // against a packet of 60 ms.
  const Case kCases[] = {{2, 2, 100, 8}, {1, 2, 100, 13}, {1, 2, 100, 0}, {1, 6, 50, 8}};
  for (const Case& c : kCases) {
    AudioEncoderCng::Config config;
    config.speech_encoder =
        std::make_unique<ScriptedAudioEncoder>(kRateHz, c.speech_channels, c.frames, &log);
    config.sid_frame_interval_ms = c.interval_ms;
    config.num_cng_coefficients = c.coefficients;
    EXPECT_FALSE(config.IsOk());
    // The death statement runs in a child process, so its move leaves this process's config as it
    // was.
    EXPECT_DEATH(AudioEncoderCng{std::move(config)}, "Invalid configuration.");
  }
  // A default Config has no speech encoder.
  EXPECT_DEATH(AudioEncoderCng{AudioEncoderCng::Config()}, "config.IsOk()");
}

TEST(AudioEncoderCngDeathTest, RefusesPacketsLongerThan60Ms) {
  // Seven blocks make 70 ms. Construction accepts that; the refusal comes with encoding.
  Wrapper wrapper(7, {});
  EXPECT_DEATH(wrapper.EncodePacket(), "Frame size cannot be larger than 60 ms");
}

TEST(AudioEncoderCngDeathTest, RefusesSpeechEncodersThatDeliverEarlyOrNot) {
  Wrapper early(2, {Vad::kActive});
  // Bytes on the first of two blocks are too early. The second encoder gets no script, and its
  // packet ends without data.
  early.speech_encoder->Script({5, 5});
  EXPECT_DEATH(early.EncodePacket(), "Encoder delivered data too early.");
  Wrapper never(2, {Vad::kActive});
  EXPECT_DEATH(never.EncodePacket(), "Encoder didn't deliver data.");
}

}  // namespace
}  // namespace webrtc
