#include "webrtc/modules/video_coding/protection_bitrate_calculator.h"

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/video_coding/fec_rate_table.h"
#include "webrtc/modules/video_coding/protection_logic.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace webrtc {
namespace {

// Records the requests and answers with the rates it is given.
class ScriptedSink : public ProtectionRequestSink {
 public:
  void RequestProtection(const FecRateRequest& delta, const FecRateRequest& key,
                         uint32_t* sent_video_rate_bps, uint32_t* sent_nack_rate_bps,
                         uint32_t* sent_fec_rate_bps) override {
    EXPECT_EQ(*sent_video_rate_bps, 0u);
    EXPECT_EQ(*sent_nack_rate_bps, 0u);
    EXPECT_EQ(*sent_fec_rate_bps, 0u);
    deltas.push_back(delta);
    keys.push_back(key);
    *sent_video_rate_bps = video_bps;
    *sent_nack_rate_bps = nack_bps;
    *sent_fec_rate_bps = fec_bps;
  }

  uint32_t video_bps = 0;
  uint32_t nack_bps = 0;
  uint32_t fec_bps = 0;
  std::vector<FecRateRequest> deltas;
  std::vector<FecRateRequest> keys;
};

class ProtectionBitrateCalculatorTest : public ::testing::Test {
 protected:
  ProtectionBitrateCalculatorTest()
      : clock_(1000 * rtc::kNumNanosecsPerSec), calculator_(Clock::GetRealTimeClock(), &sink_) {}

  uint32_t Update(uint32_t estimate_bps, uint8_t loss, int64_t rtt_ms = 100) {
    return calculator_.SetTargetRates(estimate_bps, 30, loss, 0, false, rtt_ms);
  }

  rtc::ScopedFakeClock clock_;
  ScriptedSink sink_;
  ProtectionBitrateCalculator calculator_;
};

TEST_F(ProtectionBitrateCalculatorTest, TheMethodSelectsTheSchemeKind) {
  struct Case {
    bool fec;
    bool nack;
    const char* text;
  } cases[] = {{true, true, "SetProtectionMethod method 2"},
               {false, true, "SetProtectionMethod method 0"},
               {true, false, "SetProtectionMethod method 1"},
               {false, false, "SetProtectionMethod method 3"}};
  for (const Case& c : cases) {
    kiv_test::CapturingLogSink log;
    calculator_.SetProtectionMethod(c.fec, c.nack);
    EXPECT_EQ(log.CountExact(c.text), 1) << c.text;
  }
}

TEST_F(ProtectionBitrateCalculatorTest, WithoutASchemeTheEstimateGoesToTheEncoder) {
  sink_.video_bps = 100000;
  sink_.nack_bps = 100000;
  EXPECT_EQ(Update(300000, 50), 300000u);
  calculator_.SetProtectionMethod(false, false);
  EXPECT_EQ(Update(300000, 50), 300000u);
  EXPECT_TRUE(sink_.deltas.empty()) << "no request without a scheme";
}

TEST_F(ProtectionBitrateCalculatorTest, TheEncoderGetsWhatProtectionLeftCappedAt55Percent) {
  struct Case {
    uint32_t video, nack, fec;
    uint32_t target;
  } cases[] = {
      {100000, 25000, 0, 240000},        // A fifth went to NACK.
      {100000, 100000, 100000, 135000},  // Two thirds: capped.
      {0, 0, 0, 300000},                 // Nothing sent: no overhead.
  };
  calculator_.SetProtectionMethod(false, true);
  for (const Case& c : cases) {
    sink_.video_bps = c.video;
    sink_.nack_bps = c.nack;
    sink_.fec_bps = c.fec;
    EXPECT_EQ(Update(300000, 50), c.target) << c.video << " " << c.nack << " " << c.fec;
    EXPECT_EQ(sink_.deltas.back().fec_rate, 0) << "NACK alone asks for no FEC";
    EXPECT_EQ(sink_.keys.back().fec_rate, 0);
  }
}

TEST_F(ProtectionBitrateCalculatorTest, ALossCountsForTenSecondsThroughTheHistory) {
  calculator_.SetProtectionMethod(true, false);
  calculator_.SetEncodingData(352, 288, 1, 1200);
  Update(300000, 100);
  ASSERT_GT(sink_.deltas.back().fec_rate, 0);
  // Updates 100 ms apart fold into one entry a second.
  for (int i = 0; i < 90; ++i) {
    clock_.AdvanceTimeMillis(100);
    Update(300000, 0);
    ASSERT_GT(sink_.deltas.back().fec_rate, 0) << i;
  }
  clock_.AdvanceTimeMillis(1100);
  Update(300000, 0);
  EXPECT_EQ(sink_.deltas.back().fec_rate, 0) << "more than ten seconds old";
}

TEST(ProtectionLossTest, BothLossesTogetherSaturateAtOneByte) {
  rtc::ScopedFakeClock clock(1000 * rtc::kNumNanosecsPerSec);
  auto protection_at = [](uint8_t congestion, uint8_t background) {
    ScriptedSink sink;
    ProtectionBitrateCalculator calculator(Clock::GetRealTimeClock(), &sink);
    calculator.SetProtectionMethod(true, false);
    calculator.SetEncodingData(352, 288, 1, 1200);
    calculator.SetTargetRates(300000, 30, congestion, background, false, 100);
    return sink.keys.back().fec_rate;
  };
  EXPECT_EQ(protection_at(200, 100), protection_at(255, 0));
  EXPECT_GT(protection_at(200, 100), protection_at(44, 0)) << "not wrapped to 44";
}

VCMProtectionInputs Inputs(float bitrate_kbps, uint8_t loss_byte, int layers = 1,
                           uint16_t width = 352, uint16_t height = 288) {
  VCMProtectionInputs inputs;
  inputs.bitrate_kbps = bitrate_kbps;
  inputs.loss_probability = loss_byte / 255.0f;
  inputs.frame_rate = 30;
  inputs.num_temporal_layers = layers;
  inputs.codec_width = width;
  inputs.codec_height = height;
  inputs.rtt_ms = 100;
  return inputs;
}

TEST(ProtectionFactorTest, BitsPerFrameFollowTheBaseLayerShare) {
  struct Case {
    int layers;
    int bits_per_frame;
  } cases[] = {{1, 10}, {2, 12}, {3, 16}, {4, 20}, {5, 40}};
  for (const Case& c : cases)
    EXPECT_EQ(ComputeFecFactors(Inputs(300, 20, c.layers)).bits_per_frame_kbit, c.bits_per_frame)
        << c.layers;
}

TEST(ProtectionFactorTest, FactorsFromTheTableWithTheirLimits) {
  // No loss: no protection.
  FecFactors none = ComputeFecFactors(Inputs(300, 0));
  EXPECT_EQ(none.delta, 0);
  EXPECT_EQ(none.key, 0);
  // Frames of two packets or more get at least 51 (1080p, 10 kbit a frame:
  // row 0, whose entry at loss byte 10 is 0).
  FecFactors lifted = ComputeFecFactors(Inputs(300, 10, 1, 1920, 1080));
  EXPECT_EQ(FecRateTableEntry(0, 10), 0);
  EXPECT_EQ(lifted.delta, 51);
  // Without a size the lowest row, without the lift at one packet a frame.
  FecFactors sizeless = ComputeFecFactors(Inputs(100, 40, 1, 0, 0));
  EXPECT_EQ(sizeless.delta, FecRateTableEntry(0, 40));
  // A high loss at a high rate: the key factor caps at 128.
  FecFactors high = ComputeFecFactors(Inputs(3000, 200, 1, 176, 144));
  EXPECT_EQ(high.delta, 127);
  EXPECT_EQ(high.key, 128);
}

TEST(ProtectionFactorTest, KeyFramesAreBoostedTwiceUntilPacketCountsAreKnown) {
  // 352 x 288 at 150 kbps: B = 5, one packet a frame (no lift), R =
  // int(1.516 x 5) = 7, delta row 0 where loss byte 20 gives 0.
  VCMProtectionInputs inputs = Inputs(150, 20);
  FecFactors unknown = ComputeFecFactors(inputs);
  ASSERT_EQ(unknown.delta, 0);
  // Boost 2: key row 1 + (14 - 5) / 5 = 2.
  EXPECT_EQ(unknown.key, std::max<int>(20, FecRateTableEntry(2, 20)));
  // Key frames of five times the delta frames' packets: row 1 + (35 - 5) / 5.
  inputs.packets_per_delta_frame = 1;
  inputs.packets_per_key_frame = 5;
  FecFactors boosted = ComputeFecFactors(inputs);
  EXPECT_EQ(boosted.key, FecRateTableEntry(7, 20));
  EXPECT_GT(boosted.key, unknown.key);
}

TEST(ProtectionFactorTest, ConversionToASourcePacketShare) {
  struct Case {
    uint8_t factor, converted;
  } cases[] = {{0, 0}, {51, 64}, {127, 253}, {128, 255}, {255, 255}};
  for (const Case& c : cases)
    EXPECT_EQ(ConvertFecRate(c.factor), c.converted) << int{c.factor};
}

TEST_F(ProtectionBitrateCalculatorTest, NackAndFecLeaveShortRoundTripsAndSmallFramesToNack) {
  calculator_.SetProtectionMethod(true, true);
  struct Case {
    const char* name;
    uint32_t estimate_bps;
    int64_t rtt_ms;
    size_t layers;
    bool delta_on, key_on;
    int max_frames;
  } cases[] = {
      {"short round trip", 600000, 10, 1, false, true, 1},
      {"fec on", 150000, 50, 1, true, true, 3},
      {"small frames", 60000, 50, 1, false, false, 3},
      {"three layers", 600000, 1000, 3, true, true, 1},
      {"long block", 600000, 1000, 1, true, true, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calculator_.SetEncodingData(352, 288, c.layers, 1200);
    Update(c.estimate_bps, 50, c.rtt_ms);
    EXPECT_EQ(sink_.deltas.back().fec_rate > 0, c.delta_on);
    EXPECT_EQ(sink_.keys.back().fec_rate > 0, c.key_on);
    EXPECT_EQ(sink_.deltas.back().max_fec_frames, c.max_frames);
    EXPECT_EQ(sink_.keys.back().max_fec_frames, c.max_frames);
  }
}

TEST(FecRateTableTest, ExactAtItsSamplesAndNonDecreasingUpToMost127) {
  struct Sample {
    size_t row, loss;
    uint8_t value;
  } samples[] = {{0, 0, 0},    {0, 32, 0},    {0, 40, 11},   {0, 50, 39},  {0, 128, 51},
                 {10, 1, 0},   {10, 5, 43},   {10, 30, 111}, {10, 40, 127}, {10, 128, 127},
                 {49, 1, 13},  {49, 10, 85},  {49, 28, 127}, {49, 128, 127}};
  for (const Sample& s : samples)
    EXPECT_EQ(FecRateTableEntry(s.row, s.loss), s.value) << s.row << " " << s.loss;
  for (size_t row = 0; row < kFecRateTableRows; ++row) {
    for (size_t loss = 0; loss < kFecRateTableLossBytes; ++loss) {
      const uint8_t v = FecRateTableEntry(row, loss);
      ASSERT_LE(v, 127);
      if (loss > 0)
        ASSERT_LE(FecRateTableEntry(row, loss - 1), v) << row << " " << loss;
      if (row > 0)
        ASSERT_LE(FecRateTableEntry(row - 1, loss), v) << row << " " << loss;
    }
  }
  // Linear between samples: halfway between 40 (11) and 50 (39) in row 0,
  // and between rows 10 and 49 at loss byte 1.
  EXPECT_EQ(FecRateTableEntry(0, 45), 25);
  EXPECT_EQ(FecRateTableEntry(29, 1), 6);
}

}  // namespace
}  // namespace webrtc
