/*
 * Plays tone strings through a DtmfSender under a fake clock and checks what reaches the provider
 * and the observer, and when. Both fakes stamp their records with the fake time, so one comparison
 * of strings covers content, order and pacing. InsertDtmf only queues; tones start when the test
 * pumps the thread, through Run or ProcessMessages. The last test puts a real audio sender over a
 * fake media channel in place of the fake provider.
 */
#include "webrtc/pc/dtmfsender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test/support/capturing_log_sink.h"
#include "webrtc/pc/audiotrack.h"
#include "webrtc/pc/channeltestutil.h"
#include "webrtc/pc/rtpsender.h"
#include "webrtc/pc/voicechannel.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/timeutils.h"

namespace webrtc {
namespace {

// Records the telephone events it is asked to send, with the fake time.
class FakeDtmfProvider : public DtmfProvider {
 public:
  // Emits while destroyed_ still exists, because members are destroyed after the destructor body.
  ~FakeDtmfProvider() override { destroyed_(); }
  bool CanInsertDtmf() override { return can_insert; }
  bool InsertDtmf(int code, int duration) override {
    // The form is code/duration@time, as in "1/100@1000". A refused event is recorded too.
    events.push_back(std::to_string(code) + "/" + std::to_string(duration) +
                     "@" + std::to_string(rtc::TimeMillis()));
    return accept;
  }
  sigslot::signal0<>* DestroyedSignal() override { return &destroyed_; }

  bool can_insert = true;
  bool accept = true;
  std::vector<std::string> events;

 private:
  sigslot::signal0<> destroyed_;
};

class ToneRecorder : public DtmfSenderObserver {
 public:
  void OnTone(const std::string& tone) override {
    // The quotes keep the final empty tone visible, as in "''@3300".
    tones.push_back("'" + tone + "'@" + std::to_string(rtc::TimeMillis()));
  }
  std::vector<std::string> tones;
};

class DtmfSenderTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so the clock is in place and provider_ exists before
  // Create takes its address.
  DtmfSenderTest()
      : clock_(1000 * rtc::kNumNanosecsPerMillisec),
        thread_(rtc::Thread::Current()),
        sender_(DtmfSender::Create(nullptr, thread_, &provider_)) {
    sender_->RegisterObserver(&observer_);
  }
  // Releases the sender while the provider and observer it was given still exist.
  ~DtmfSenderTest() override { sender_ = nullptr; }

  // Moves the fake time (which starts at 1000 ms) on in 10 ms steps,
  // running what becomes due.
  void Run(int milliseconds) {
    // Runs what is due before the clock moves, so a first tone is stamped 1000 and not 1010.
    thread_->ProcessMessages(0);
    // One large step would stamp late whatever fell due within it. The expected times are
    // multiples of 10 ms for this reason.
    for (int elapsed = 0; elapsed < milliseconds; elapsed += 10) {
      clock_.AdvanceTimeMillis(10);
      thread_->ProcessMessages(0);
    }
  }
  rtc::ScopedFakeClock clock_;
  rtc::Thread* thread_;
  FakeDtmfProvider provider_;
  ToneRecorder observer_;
  rtc::scoped_refptr<DtmfSender> sender_;
};

TEST_F(DtmfSenderTest, PacesTonesPausesAndTheEnd) {
  // "1" takes 100 + 50 ms, so the comma starts at 1150. Its 2000 ms pause puts "2" at 3150, and
  // another 150 ms puts the end at 3300.
  ASSERT_TRUE(sender_->InsertDtmf("1,2", 100, 50));
  // Nothing runs inside the call.
  EXPECT_TRUE(observer_.tones.empty());
  Run(3000);
  EXPECT_EQ((std::vector<std::string>{"'1'@1000", "','@1150", "'2'@3150", "''@3300"}),
            observer_.tones);
  // The comma is reported to the observer but sends no telephone event.
  EXPECT_EQ((std::vector<std::string>{"1/100@1000", "2/100@3150"}), provider_.events);
  EXPECT_EQ("", sender_->tones());
}

TEST_F(DtmfSenderTest, LimitsOfDurationAndGap) {
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  const std::string line =
      "InsertDtmf is called with invalid duration or tones gap. The duration "
      "cannot be more than 6000ms or less than 40ms. The gap between tones "
      "must be at least 50ms.";
  struct Case {
    int duration;
    int gap;
    bool accepted;
  };
  // Accepted values sit on the limits and refused ones lie 1 ms beyond them. The gap has no upper
  // limit among these cases.
  const Case cases[] = {{40, 50, true},  {6000, 50, true}, {100, 5000, true},
                        {39, 50, false}, {6001, 50, false}, {100, 49, false}};
  for (const Case& c : cases) {
    log.Clear();
    // Also clears the tones left by the previous case, so a refused call can be seen to change
    // none of the three values.
    sender_->InsertDtmf("", 100, 50);  // a known state to compare with
    EXPECT_EQ(c.accepted, sender_->InsertDtmf("123", c.duration, c.gap))
        << c.duration << "/" << c.gap;
    EXPECT_EQ(c.accepted ? 0 : 1, log.CountExact(line));
    EXPECT_EQ(c.accepted ? "123" : "", sender_->tones());
    EXPECT_EQ(c.accepted ? c.duration : 100, sender_->duration());
    EXPECT_EQ(c.accepted ? c.gap : 50, sender_->inter_tone_gap());
  }
  // With valid arguments the provider's answer alone decides, and the refusal has its own log
  // line.
  provider_.can_insert = false;
  EXPECT_FALSE(sender_->InsertDtmf("1", 100, 50));
  EXPECT_EQ(1, log.CountExact("InsertDtmf is called on DtmfSender that can't send DTMF."));
}

TEST_F(DtmfSenderTest, EventCodesAndCharactersOutsideTheSet) {
  ASSERT_TRUE(sender_->InsertDtmf("a", 100, 50));
  Run(0);
  // A lower-case letter sends the code of its capital, while the observer gets the character as
  // written.
  EXPECT_EQ(std::vector<std::string>{"12/100@1000"}, provider_.events);
  EXPECT_EQ(std::vector<std::string>{"'a'@1000"}, observer_.tones);

  provider_.events.clear();
  observer_.tones.clear();
  // The "x" takes no time, so "0" goes out at 1000. Each tone then takes 40 + 50 = 90 ms, which
  // puts the ninth at 1000 + 8 * 90 = 1720.
  ASSERT_TRUE(sender_->InsertDtmf("x0*#ABCDd9", 40, 50));
  Run(1000);
  EXPECT_EQ((std::vector<std::string>{"0/40@1000", "10/40@1090", "11/40@1180",
                                      "12/40@1270", "13/40@1360", "14/40@1450",
                                      "15/40@1540", "15/40@1630", "9/40@1720"}),
            provider_.events);
  // Only characters outside the set: the end at once.
  observer_.tones.clear();
  // The previous Run left the clock at 2000, so an end stamped 2000 shows that no skipped
  // character cost time.
  ASSERT_TRUE(sender_->InsertDtmf("xyz", 100, 50));
  Run(500);
  EXPECT_EQ(std::vector<std::string>{"''@2000"}, observer_.tones);
}

TEST_F(DtmfSenderTest, NewStringReplacesTheQueueAtOnce) {
  // Left alone, "1" would hold the queue until 1000 + 1000 + 1000 = 3000. The new string plays at
  // 1100 instead, and the old step due at 3000 must not show up in the run to 4100.
  ASSERT_TRUE(sender_->InsertDtmf("123", 1000, 1000));
  Run(100);
  ASSERT_TRUE(sender_->InsertDtmf("9", 100, 50));
  Run(3000);
  EXPECT_EQ((std::vector<std::string>{"1/1000@1000", "9/100@1100"}), provider_.events);
  EXPECT_EQ((std::vector<std::string>{"'1'@1000", "'9'@1100", "''@1250"}),
            observer_.tones);
}

TEST_F(DtmfSenderTest, RefusingProviderStopsThePlayWithTheTonesKept) {
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  ASSERT_TRUE(sender_->InsertDtmf("12", 100, 50));
  // can_insert stays true, so the string is accepted and the refusal comes only when the first
  // tone is played.
  provider_.accept = false;
  Run(1000);
  // One line in 1000 ms means that the refused tone is not tried again.
  EXPECT_EQ(1, log.CountExact("The DtmfProvider can no longer send DTMF."));
  EXPECT_EQ("12", sender_->tones());
  EXPECT_TRUE(observer_.tones.empty());
}

TEST(DtmfSenderCreateTest, NeedsASignallingThread) {
  EXPECT_FALSE(DtmfSender::Create(nullptr, nullptr, nullptr));
  rtc::scoped_refptr<DtmfSender> orphan =
      DtmfSender::Create(nullptr, rtc::Thread::Current(), nullptr);
  ASSERT_TRUE(orphan);
  // Creation works without a provider, but there is nothing to send with.
  EXPECT_FALSE(orphan->CanInsertDtmf());
}

// Over a real audio sender and voice channel: the sender's death leaves the
// DTMF sender with its tones and nothing to send them with.
TEST(DtmfSenderOfAudioSenderTest, OutlivesItsAudioSender) {
  rtc::ScopedFakeClock clock;
  cricket::MediaChannelFixture<cricket::VoiceChannel, cricket::FakeVoiceMediaChannel> f;
  f.channel_->Enable(true);
  rtc::scoped_refptr<AudioTrack> track = AudioTrack::Create("a", nullptr);
  rtc::scoped_refptr<AudioRtpSender> sender(
      new rtc::RefCountedObject<AudioRtpSender>(track.get(), f.channel_.get(), nullptr));
  sender->SetSsrc(5);
  rtc::scoped_refptr<DtmfSenderInterface> dtmf = sender->GetDtmfSender();
  ASSERT_TRUE(dtmf->CanInsertDtmf());
  ASSERT_TRUE(dtmf->InsertDtmf("123", 100, 50));
  rtc::Thread::Current()->ProcessMessages(0);
  // The arguments are SSRC 5, event code 1 and 100 ms.
  EXPECT_EQ("5 1 100", f.media_->LastArgs("InsertDtmf"));

  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  // Drops the last reference. The audio sender is the DTMF provider, so its end must reach the
  // DTMF sender at once.
  sender = nullptr;
  EXPECT_EQ(1, log.CountExact("The Dtmf provider is deleted. Clear the sending queue."));
  // The step for "2" would fall due after 150 ms, well within this second.
  clock.AdvanceTimeMillis(1000);
  rtc::Thread::Current()->ProcessMessages(0);
  // "1" left the queue when it was played; the other two stay.
  EXPECT_EQ("23", dtmf->tones());
  EXPECT_FALSE(dtmf->CanInsertDtmf());
  EXPECT_FALSE(dtmf->InsertDtmf("4", 100, 50));
  EXPECT_EQ(1u, f.media_->CallsNamed("InsertDtmf").size());
}

}  // namespace
}  // namespace webrtc
