/*
 * Checks which operation the decision logic returns for a given packet position, previous mode,
 * buffer level and playout mode. A fixture joins the logic to real neighbours, except for the
 * level filter, which returns whatever the test stores in it. Tests go through Decide(), which
 * leaves at most one packet in the buffer before asking, while counters inside the logic carry
 * over between calls on the same fixture. Table-driven tests therefore build a new fixture for
 * each row, and the others depend on the order of their steps.
 */
#include "webrtc/modules/audio_coding/neteq/decision_logic.h"

#include <memory>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/neteq/background_noise.h"
#include "webrtc/modules/audio_coding/neteq/buffer_level_filter.h"
#include "webrtc/modules/audio_coding/neteq/decoder_database.h"
#include "webrtc/modules/audio_coding/neteq/delay_manager.h"
#include "webrtc/modules/audio_coding/neteq/delay_peak_detector.h"
#include "webrtc/modules/audio_coding/neteq/expand.h"
#include "webrtc/modules/audio_coding/neteq/packet_buffer.h"
#include "webrtc/modules/audio_coding/neteq/random_vector.h"
#include "webrtc/modules/audio_coding/neteq/statistics_calculator.h"
#include "webrtc/modules/audio_coding/neteq/sync_buffer.h"
#include "webrtc/modules/audio_coding/neteq/test/fake_audio_decoder.h"
#include "webrtc/modules/audio_coding/neteq/tick_timer.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {
namespace {

// These are the static RTP payload types for PCMU and comfort noise.
constexpr uint8_t kPcmuType = 0;
constexpr uint8_t kCngType = 13;

// A level filter whose level the test sets.
class SetLevelFilter : public BufferLevelFilter {
 public:
  // Overriding the getter bypasses the filtering, so a level takes effect on the very next
  // decision.
  int filtered_current_level() const override { return level; }
  int level = 0;
};

// The decision logic over real neighbours at 8 kHz: a sync buffer whose end
// (the playout position) is at 8000, a PCMU and a CN payload type.
struct DecisionFixture {
  // The mode is a parameter because Create() picks the logic from it; the default gives normal
  // playout.
  explicit DecisionFixture(int playout_mode = NetEqConfig::kPlayoutOn)
      : database(new rtc::RefCountedObject<test::CountingDecoderFactory>()),
        packet_buffer(50, &timer),
        delay_manager(50, &peak_detector, &timer),
        sync(1, 800),
        bgn(1),
        expand(&bgn, &sync, &random, &stats, 8000, 1) {
    EXPECT_EQ(0, database.RegisterPayload(kPcmuType, AudioSdpFormat("pcmu", 8000, 1)));
    EXPECT_EQ(0, database.RegisterPayload(kCngType, AudioSdpFormat("cn", 8000, 1)));
    sync.set_end_timestamp(8000);
    sync.set_next_index(800 - expand.overlap_length());  // Nothing left to play.
    // An output block is 80 samples, 10 ms at 8 kHz. Packets are 20 ms, so the packet length set
    // below is 160 samples.
    logic = DecisionLogic::Create(8000, 80, playout_mode, &database, packet_buffer, &delay_manager, &level, &timer);
    delay_manager.SetPacketAudioLength(20);
    logic->set_packet_length_samples(160);
  }

  // Asks for one decision with the buffer holding only the given packet, or nothing when there is
  // no timestamp. DTMF is off throughout, and the decoder reset flag is copied out only when the
  // caller passes a pointer.
  Operations Decide(std::optional<uint32_t> packet_timestamp, Modes prev_mode, uint8_t type = kPcmuType,
                    bool* reset = nullptr, size_t generated_noise = 0) {
    packet_buffer.Flush();
    if (packet_timestamp) {
      NetEqPacket packet;
      packet.timestamp = *packet_timestamp;
      packet.payload_type = type;
      // The bytes are arbitrary: the normal logic looks only at the packet's timestamp and payload
      // type.
      packet.payload.SetData(reinterpret_cast<const uint8_t*>("abc"), 3);
      EXPECT_EQ(0, packet_buffer.InsertPacket(std::move(packet)));
    }
    bool reset_decoder = false;
    const Operations op = logic->GetDecision(sync, expand, 160, packet_buffer.PeekNextPacket(), prev_mode, false,
                                             generated_noise,
                                             &reset_decoder);
    if (reset)
      *reset = reset_decoder;
    return op;
  }

  // Declaration order matters, because members are built in this order: the timer, the peak
  // detector, the sync buffer and the noise objects must exist before the members whose
  // constructors take them.
  rtc::ScopedFakeClock clock;
  TickTimer timer;
  DecoderDatabase database;
  NetEqPacketBuffer packet_buffer;
  DelayPeakDetector peak_detector{&timer};
  DelayManager delay_manager;
  SetLevelFilter level;
  SyncBuffer sync;
  BackgroundNoise bgn;
  RandomVector random;
  StatisticsCalculator stats;
  Expand expand;
  std::unique_ptr<DecisionLogic> logic;
};

TEST(DecisionLogicTest, NormalPlayoutDecisions) {
  struct Case {
    const char* what;
    std::optional<uint32_t> packet_timestamp;
    Modes prev_mode;
    Operations expected;
  };
  // Playout stands at 8000. The far packet leaps 16000 samples, beyond the 100 blocks of 80 that
  // expansion would wait for, so it merges. The last row wraps below zero to 4294927296; being
  // more than 40000 samples old, it is no longer treated as obsolete.
  const Case kCases[] = {
      {"error mode, no packet", std::nullopt, kModeError, kExpand},
      {"error mode, a packet", 8000, kModeError, kUndefined},
      {"no packet", std::nullopt, kModeNormal, kExpand},
      {"the packet due now", 8000, kModeNormal, kNormal},
      {"a future packet after normal", 8160, kModeNormal, kExpand},
      {"a future packet after expansion, far", 8000 + 80 * 200, kModeExpand, kMerge},
      {"1 s older than the playout position", 8000 - 8000, kModeNormal, kUndefined},
      {"6 s older: taken as a future packet", 8000 - 48000, kModeNormal, kExpand},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    DecisionFixture f;
    EXPECT_EQ(c.expected, f.Decide(c.packet_timestamp, c.prev_mode));
  }
}

TEST(DecisionLogicTest, LongLossResetsTheDecoder) {
  DecisionFixture f;
  // The count must exceed the limit, not just reach it, before the decoder is reset.
  for (int i = 0; i < 101; ++i)
    f.logic->ExpandDecision(kExpand);
  bool reset = false;
  // Without the long loss this packet would count as early, being 160 samples ahead; the reset is
  // decided before its position is looked at.
  EXPECT_EQ(kNormal, f.Decide(8160, kModeExpand, kPcmuType, &reset));
  EXPECT_TRUE(reset);
  // Any later loss starts counting from zero once a normal operation has been reported.
  f.logic->ExpandDecision(kNormal);
  EXPECT_EQ(0, f.logic->num_consecutive_expands());
}

TEST(DecisionLogicTest, TimeStretchFollowsTheLevelAndItsPause) {
  DecisionFixture f;
  int low = 0, high = 0;
  f.delay_manager.BufferLimits(&low, &high);
  ASSERT_GT(high, 0);
  // Inside the 6-tick pause after a reset: only four times the upper limit
  // accelerates (fast).
  f.level.level = 4 * high;
  // Fast acceleration does not ask whether stretching is allowed, so it works during the pause.
  EXPECT_EQ(kFastAccelerate, f.Decide(8000, kModeNormal));
  f.level.level = 2 * high;
  EXPECT_EQ(kNormal, f.Decide(8000, kModeNormal));
  for (int i = 0; i < 6; ++i)
    f.timer.Increment();
  // The level is still twice the upper limit; only the six ticks changed the answer.
  EXPECT_EQ(kAccelerate, f.Decide(8000, kModeNormal));
  f.level.level = low - 1;
  EXPECT_EQ(kPreemptiveExpand, f.Decide(8000, kModeNormal));
  f.level.level = low;
  // The lower limit itself counts as inside the range, whereas the upper limit itself already
  // accelerates.
  EXPECT_EQ(kNormal, f.Decide(8000, kModeNormal));
  // After expansion the packet due now plays normally whatever the level.
  f.level.level = 4 * high;
  EXPECT_EQ(kNormal, f.Decide(8000, kModeExpand));
}

TEST(DecisionLogicTest, ComfortNoisePackets) {
  DecisionFixture f;
  // The packet is due exactly now, so the time difference is zero and its noise starts.
  EXPECT_EQ(kRfc3389Cng, f.Decide(8000, kModeNormal, kCngType));
  // A little early after noise: keep playing the old noise.
  EXPECT_EQ(kRfc3389CngNoPacket, f.Decide(8160, kModeRfc3389Cng, kCngType));
  // Waiting for it would exceed 1.5 x the optimal delay (4 packets, 640):
  // the noise skips ahead by the excess, and the packet plays once the
  // generated noise (which counts the skip) reaches it.
  EXPECT_EQ(kRfc3389CngNoPacket, f.Decide(8000 + 8000, kModeRfc3389Cng, kCngType));
  // The packet is 8000 samples ahead and 640 of those are an acceptable wait, so the skip is 7360.
  EXPECT_EQ(8000u - 640u, f.logic->noise_fast_forward());
  // With 8000 samples generated the difference is zero: the packet plays and the skip is cleared,
  // which the next check confirms.
  EXPECT_EQ(kRfc3389Cng, f.Decide(8000 + 8000, kModeRfc3389Cng, kCngType, nullptr, 8000));
  EXPECT_EQ(0u, f.logic->noise_fast_forward());
  // No packet after noise: noise goes on.
  EXPECT_EQ(kRfc3389CngNoPacket, f.Decide(std::nullopt, kModeRfc3389Cng));
}

TEST(DecisionLogicTest, FaxModeRepeatsAndOffModeConceals) {
  struct Case {
    int mode;
    std::optional<uint32_t> packet_timestamp;
    Operations expected;
  };
  // In both modes a packet that is due plays normally. When a later packet is waiting, the gap
  // operation is the variant that increases the timestamp; with none waiting, it is the plain one.
  const Case kCases[] = {
      {NetEqConfig::kPlayoutFax, 8000, kNormal},
      {NetEqConfig::kPlayoutFax, 8160, kAudioRepetitionIncreaseTimestamp},
      {NetEqConfig::kPlayoutFax, std::nullopt, kAudioRepetition},
      {NetEqConfig::kPlayoutOff, 8160, kAlternativePlcIncreaseTimestamp},
      {NetEqConfig::kPlayoutOff, std::nullopt, kAlternativePlc},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mode);
    DecisionFixture f(c.mode);
    EXPECT_EQ(c.expected, f.Decide(c.packet_timestamp, kModeNormal));
  }
  DecisionFixture f;
  // An unknown playout mode yields no logic object rather than falling back to normal playout.
  EXPECT_FALSE(DecisionLogic::Create(8000, 80, 7, &f.database, f.packet_buffer, &f.delay_manager, &f.level,
                                     &f.timer));
}

}  // namespace
}  // namespace webrtc
