/*
 * Drives the conference mixer one Process() call at a time and checks what reaches the receiver,
 * the limiter and the observers. Participants fill their frames with one constant level, so an
 * expected output sample can be worked out by hand from the levels, the halving and the position
 * in the ramp. The fixture owns the participants and the mixer, keeps a raw pointer to the limiter
 * it hands over, and runs on a fake clock. Sample 100 is read where the 80-sample ramp must not
 * matter, sample 0 where it must. The last two tests do without the fixture.
 */
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/recorded_trace.h"
#include "webrtc/modules/audio_conference_mixer/audio_conference_mixer_impl.h"
#include "webrtc/modules/audio_conference_mixer/audio_frame_manipulator.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace webrtc {
namespace {

// Answers every cycle with a frame of one constant value.
class ScriptedParticipant : public MixerParticipant {
 public:
  // The frequency is just what NeededFrequency reports; the frame itself is filled at the rate the
  // mixer asks for.
  ScriptedParticipant(int16_t value, AudioFrame::VADActivity vad, int frequency = 16000)
      : value_(value), vad_(vad), frequency_(frequency) {}

  // Reads the wanted rate from the frame, so sample_rate_hz_ has to be set before the call. An
  // error answer leaves the frame untouched.
  AudioFrameInfo GetAudioFrameWithMuted(int32_t /*id*/, AudioFrame* frame) override {
    if (answer_ == kError) return kError;
    // One frame is 10 ms long: 16000 Hz gives 160 samples per channel.
    const size_t samples = static_cast<size_t>(frame->sample_rate_hz_ / 100);
    std::vector<int16_t> data(samples * channels_, value_);
    // A null data pointer makes UpdateFrame mark the frame as muted while still setting its size
    // and rate.
    frame->UpdateFrame(0, answer_ == kMuted ? nullptr : data.data(), samples,
                       frame->sample_rate_hz_, AudioFrame::kNormalSpeech, vad_, channels_);
    frame->ssrc_ = ssrc_;
    frame->voiced_ = voiced_;
    return answer_;
  }
  int32_t NeededFrequency(int32_t /*id*/) const override { return frequency_; }

  int16_t value_;
  AudioFrame::VADActivity vad_;
  int frequency_;
  size_t channels_ = 1;
  AudioFrameInfo answer_ = kNormal;
  uint32_t ssrc_ = 0;
  bool voiced_ = false;
};

// Keeps a copy of the latest mixed frame, so a test can still read it after Process() has
// returned.
class MixReceiver : public AudioMixerOutputReceiver {
 public:
  void NewMixedAudio(int32_t /*id*/, const AudioFrame& frame, const AudioFrame**,
                     uint32_t) override {
    ++calls;
    last.CopyFrom(frame);
  }
  int calls = 0;
  AudioFrame last;
};

// Records what reaches it and scales by `gain`.
class ScriptedLimiter : public MixLimiter {
 public:
  int ProcessStream(AudioFrame* frame) override {
    ++calls;
    // The last interleaved sample lies past the ramp in a 160-sample frame, so it shows the sum at
    // full level.
    last_sample = frame->data()[frame->samples_per_channel_ * frame->num_channels_ - 1];
    // The frame is not changed, which keeps the expected sums exact; a test sets result to play a
    // failing limiter.
    return result;
  }
  int calls = 0;
  int16_t last_sample = 0;
  int result = 0;
};

// Render data is overwritten by each call, while volume reports pile up over all cycles.
class TapRecorder : public AudioDeviceDataObserver {
 public:
  void OnCaptureData(const int16_t*, size_t, size_t, size_t, uint32_t) override {}
  void OnRenderData(const int16_t* samples, size_t samples_per_channel, size_t bytes_per_sample,
                    size_t channels, uint32_t rate) override {
    ++render_calls;
    // The count covers all channels of the interleaved block; a block of zero samples leaves the
    // vector empty.
    last_samples.assign(samples, samples + samples_per_channel * channels);
    last_bytes_per_sample = bytes_per_sample;
    last_rate = rate;
  }
  void OnVolumeData(int level, uint32_t id, bool speech) override {
    volumes.push_back({level, id, speech});
  }
  struct Volume {
    int level;
    uint32_t ssrc;
    bool speech;
  };
  int render_calls = 0;
  std::vector<int16_t> last_samples;
  size_t last_bytes_per_sample = 0;
  uint32_t last_rate = 0;
  std::vector<Volume> volumes;
};

// Members are destroyed in reverse order of declaration, so the participants go before the mixer
// that was given pointers to them. The destructor body therefore takes mixable ones off the list
// while both sides still exist.
class ConferenceMixerTest : public ::testing::Test {
 protected:
  ConferenceMixerTest() {
    limiter_ = new ScriptedLimiter();
    // The mixer takes ownership of the limiter here; limiter_ stays usable only as long as this
    // mixer lives.
    mixer_.reset(new AudioConferenceMixerImpl(7, std::unique_ptr<MixLimiter>(limiter_)));
    EXPECT_TRUE(mixer_->Init());
    EXPECT_EQ(0, mixer_->RegisterMixedStreamReceiver(&receiver_));
  }
  ~ConferenceMixerTest() override {
    for (auto& participant : participants_) {
      // Asking first avoids the -1 that SetMixable answers for a participant that is not on the
      // list.
      if (mixer_->IsMixable(*participant)) mixer_->SetMixable(participant.get(), false);
    }
  }

  // The returned pointer is owned by participants_ and stays valid when the vector grows, because
  // the vector moves the unique_ptrs and not the participants. EXPECT is used since a fatal ASSERT
  // cannot stand in a function that returns a value.
  ScriptedParticipant* Add(int16_t value, AudioFrame::VADActivity vad = AudioFrame::kVadActive,
                           int frequency = 16000) {
    participants_.emplace_back(new ScriptedParticipant(value, vad, frequency));
    EXPECT_EQ(0, mixer_->SetMixable(participants_.back().get(), true));
    return participants_.back().get();
  }
  int16_t MixedSample(size_t index) const { return receiver_.last.data()[index]; }

  // Declared first, so the fake time is in place before the mixer is built and until after it is
  // destroyed.
  rtc::ScopedFakeClock clock_;
  ScriptedLimiter* limiter_;
  std::unique_ptr<AudioConferenceMixerImpl> mixer_;
  MixReceiver receiver_;
  std::vector<std::unique_ptr<ScriptedParticipant>> participants_;
};

// The amplitudes 1600, 800 and 400 win. Halved they add up to 800 + 400 + 200 = 1400, which the
// limiter sees, and doubling gives 2800.
TEST_F(ConferenceMixerTest, MixesTheThreeLoudestActiveParticipants) {
  // Energies in list order 10, 50, 20, 40, 30 (as amplitudes whose halves are exact).
  ScriptedParticipant* p10 = Add(100);
  ScriptedParticipant* p50 = Add(1600);
  ScriptedParticipant* p20 = Add(200);
  ScriptedParticipant* p40 = Add(800);
  ScriptedParticipant* p30 = Add(400);
  TapRecorder tap;
  ASSERT_EQ(0, mixer_->RegistDataOberver(SUB_OBSERVER, &tap));
  mixer_->Process();
  ASSERT_EQ(1, receiver_.calls);
  EXPECT_EQ(160u, receiver_.last.samples_per_channel_);
  // Past the 80-sample ramp: halved, summed, limited and doubled.
  EXPECT_EQ(2800, MixedSample(100));
  EXPECT_EQ(2800, tap.last_samples[100] * 2) << "the tap sees the halved sum before limiting";
  EXPECT_EQ(1, limiter_->calls);
  EXPECT_EQ(1400, limiter_->last_sample);
  EXPECT_FALSE(p10->mix_history()->IsMixed());
  EXPECT_FALSE(p20->mix_history()->IsMixed());
  EXPECT_TRUE(p30->mix_history()->IsMixed());
  EXPECT_TRUE(p40->mix_history()->IsMixed());
  EXPECT_TRUE(p50->mix_history()->IsMixed());
  // Each frame taken from the pool during the cycle must be back by its end.
  EXPECT_EQ(0, mixer_->frame_pool().outstanding());
  // The first mix ramped the newcomers in.
  EXPECT_EQ(0, MixedSample(0));
}

// In the second cycle four frames enter the sum although three participants count as mixed: the
// one that lost its place is faded out over its last frame instead of being cut off.
TEST_F(ConferenceMixerTest, OutvotedParticipantIsRampedOutAndMixedOnceMore) {
  ScriptedParticipant* a = Add(100);
  Add(200);
  Add(300);
  ScriptedParticipant* d = Add(50);
  mixer_->Process();
  ASSERT_TRUE(a->mix_history()->IsMixed());
  ASSERT_FALSE(d->mix_history()->IsMixed());
  // The levels 100, 200 and 300 give 2 * 300 = 600; the 50 of the fourth participant is left out.
  EXPECT_EQ(2 * (50 + 100 + 150), MixedSample(100));

  d->value_ = 1000;  // Now louder than a, which was mixed.
  mixer_->Process();
  EXPECT_FALSE(a->mix_history()->IsMixed());
  EXPECT_TRUE(d->mix_history()->IsMixed());
  // Sample 0: a fully (its ramp-out starts at 1.0), d not yet (its ramp-in at 0).
  EXPECT_EQ(2 * (50 + 100 + 150), MixedSample(0));
  // Past the ramps: a silent, d in full.
  EXPECT_EQ(2 * (100 + 150 + 500), MixedSample(100));
  EXPECT_EQ(0, mixer_->frame_pool().outstanding());
}

// Three passive participants take the three places in the first cycle and keep them in the second,
// so the newcomer's level of 4000 does not help it and the output stays at 600.
TEST_F(ConferenceMixerTest, PassiveFramesFillTheMixThoseMixedBeforeFirst) {
  ScriptedParticipant* p1 = Add(100, AudioFrame::kVadPassive);
  ScriptedParticipant* p2 = Add(200, AudioFrame::kVadPassive);
  ScriptedParticipant* p3 = Add(300, AudioFrame::kVadPassive);
  mixer_->Process();
  EXPECT_TRUE(p1->mix_history()->IsMixed() && p2->mix_history()->IsMixed() &&
              p3->mix_history()->IsMixed());
  ScriptedParticipant* p4 = Add(4000, AudioFrame::kVadPassive);
  mixer_->Process();
  EXPECT_FALSE(p4->mix_history()->IsMixed()) << "passive frames are not ranked by energy";
  EXPECT_EQ(2 * (50 + 100 + 150), MixedSample(100));
}

// Full scale shows that no halving takes place: 32767 halved in integers and doubled again would
// come out as 32766.
TEST_F(ConferenceMixerTest, OneParticipantPassesUnchangedWithoutTheLimiter) {
  ScriptedParticipant* loud = Add(32767);
  mixer_->Process();
  // In the first cycle the participant is new and is ramped in, which would make sample 0 zero.
  mixer_->Process();  // The second cycle has no ramp.
  EXPECT_EQ(0, limiter_->calls);
  EXPECT_EQ(32767, MixedSample(0));
  EXPECT_EQ(32767, MixedSample(159));
  (void)loud;
}

// The sum is 500 + 1500 = 2000 and is doubled to 4000 even though the limiter reports an error.
TEST_F(ConferenceMixerTest, LimiterErrorIsTracedAndTheMixStillDelivered) {
  kiv_test::RecordedTrace trace;
  Add(1000);
  Add(3000);
  limiter_->result = -11;
  mixer_->Process();
  EXPECT_TRUE(trace.Contains("Error from AudioProcessing: -11"));
  EXPECT_EQ(4000, MixedSample(100));
}

// The larger of the highest need and the set minimum decides. A value between two output rates
// goes up to the next, as 12000 to 16000 and 24000 to 32000, but a need of 44100 yields no output
// at all.
TEST_F(ConferenceMixerTest, NeededFrequencyPicksTheRateOrEndsTheCycle) {
  struct Case {
    std::vector<int> needed;
    int minimum;
    int expected_rate;  // 0: no output.
  } cases[] = {
      {{8000}, AudioConferenceMixer::kLowestPossible, 8000},
      {{8000, 12000}, AudioConferenceMixer::kLowestPossible, 16000},
      {{8000, 44100}, AudioConferenceMixer::kLowestPossible, 0},
      {{48000, 8000}, AudioConferenceMixer::kLowestPossible, 48000},
      {{8000}, 24000, 32000},
      {{48000}, 12000, 48000},
  };
  for (const Case& c : cases) {
    // Each case builds a new mixer, which destroys the old one with its limiter, so limiter_ has
    // to be replaced as well.
    limiter_ = new ScriptedLimiter();
    mixer_.reset(new AudioConferenceMixerImpl(7, std::unique_ptr<MixLimiter>(limiter_)));
    ASSERT_TRUE(mixer_->Init());
    // A receiver per case starts its call count at zero, so the count checked below belongs to
    // this case alone.
    MixReceiver receiver;
    mixer_->RegisterMixedStreamReceiver(&receiver);
    participants_.clear();
    // Add() registers with the current mixer_, so it has to come after the reset above.
    for (int needed : c.needed) Add(1000, AudioFrame::kVadActive, needed);
    ASSERT_EQ(0, mixer_->SetMinimumMixingFrequency(
                     static_cast<AudioConferenceMixer::Frequency>(c.minimum)));
    mixer_->Process();
    EXPECT_EQ(c.expected_rate == 0 ? 0 : 1, receiver.calls) << c.needed.back();
    if (c.expected_rate != 0) {
      EXPECT_EQ(c.expected_rate, receiver.last.sample_rate_hz_);
      EXPECT_EQ(static_cast<size_t>(c.expected_rate / 100), receiver.last.samples_per_channel_);
    }
    // Participants leave the mixer before they are deleted, because the mixer works with the raw
    // pointers it was given.
    for (auto& participant : participants_) mixer_->SetMixable(participant.get(), false);
    participants_.clear();
  }
}

// 48000 is refused as a minimum, although a participant's own need can still bring the mix to that
// rate, as the test above shows.
TEST_F(ConferenceMixerTest, MinimumMixingFrequencyTable) {
  kiv_test::RecordedTrace trace;
  struct Case {
    int frequency;
    int result;
  } cases[] = {{8000, 0}, {12000, 0},  {16000, 0},  {24000, 0}, {32000, 0},
               {-1, 0},   {48000, -1}, {44100, -1}, {0, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, mixer_->SetMinimumMixingFrequency(
                            static_cast<AudioConferenceMixer::Frequency>(c.frequency)))
        << c.frequency;
  }
  EXPECT_TRUE(trace.Contains("SetMinimumMixingFrequency incorrect frequency: 48000"));
}

// Trace texts are matched letter by letter, so a change to a message in the mixer has to be made
// here too.
TEST_F(ConferenceMixerTest, RegistrationAnswersAndTraces) {
  kiv_test::RecordedTrace trace;
  ScriptedParticipant* p = Add(100);
  EXPECT_EQ(-1, mixer_->SetMixable(p, true));
  EXPECT_TRUE(trace.Contains("Mixable is aready ON"));
  EXPECT_TRUE(mixer_->IsMixable(*p));

  // An anonymous participant no longer counts as mixable, and turning the setting off makes it
  // mixable again.
  EXPECT_EQ(0, mixer_->SetAnonymous(p, true));
  EXPECT_TRUE(mixer_->IsAnonymous(*p));
  EXPECT_FALSE(mixer_->IsMixable(*p));
  // Repeating the same setting is accepted with 0, unlike a repeated SetMixable, which answers -1.
  EXPECT_EQ(0, mixer_->SetAnonymous(p, true));
  EXPECT_EQ(0, mixer_->SetAnonymous(p, false));
  EXPECT_TRUE(mixer_->IsMixable(*p));

  // Never registered, so it can neither be made anonymous nor be taken off the list.
  ScriptedParticipant stranger(1, AudioFrame::kVadActive);
  EXPECT_EQ(-1, mixer_->SetAnonymous(&stranger, true));
  EXPECT_TRUE(trace.Contains("participant must be registered before turning it into anonymous"));
  EXPECT_EQ(-1, mixer_->SetMixable(&stranger, false));
  EXPECT_TRUE(trace.Contains("Mixable is aready off"));

  // The fixture's constructor has already registered a receiver, and a second one is refused until
  // the first is removed.
  EXPECT_EQ(-1, mixer_->RegisterMixedStreamReceiver(&receiver_));
  EXPECT_EQ(0, mixer_->UnRegisterMixedStreamReceiver());
  EXPECT_EQ(-1, mixer_->UnRegisterMixedStreamReceiver());

  TapRecorder tap;
  // This kind of observer is refused on registration; the next line removes a kind that was never
  // registered.
  EXPECT_EQ(-1, mixer_->RegistDataOberver(PUB_OBSERVER, &tap));
  EXPECT_EQ(-1, mixer_->UnRegistDataOberver(RENDER_DATA_OBSERVER_INNER));
  // 0 reports a change of the mute state, 1 that it was already as asked.
  EXPECT_EQ(0, mixer_->SetMixedAudioMute(true));
  EXPECT_EQ(1, mixer_->SetMixedAudioMute(true));
}

// The halves are 500 and 150, so the output is 2 * 650 = 1300. The inner tap gets 500, which shows
// that the anonymous share is added after it has been served.
TEST_F(ConferenceMixerTest, AnonymousParticipantsAreMixedOnTopUnseenByTheTaps) {
  ScriptedParticipant* a = Add(1000);
  ScriptedParticipant* anonymous = Add(300);
  ASSERT_EQ(0, mixer_->SetAnonymous(anonymous, true));
  TapRecorder inner;
  ASSERT_EQ(0, mixer_->RegistDataOberver(kMixerInnerPlayoutObserver, &inner));
  mixer_->Process();
  // The second cycle is free of the ramp for newcomers, so sample 0 can be compared directly.
  mixer_->Process();
  // Two mixed participants (one anonymous): halved and doubled.
  EXPECT_EQ(1300, MixedSample(0));
  EXPECT_EQ(500, inner.last_samples[0]) << "the tap sees the selected half only";
  (void)a;
}

// With no participants the cycle still runs to its end at 8000 Hz, which makes 8000 / 100 = 80
// samples. The inner tap gets them as zeros, the other tap is called with an empty block, and the
// receiver gets a muted frame.
TEST_F(ConferenceMixerTest, EmptyMixGivesTheInnerTapRateOver100Zeros) {
  TapRecorder inner;
  TapRecorder playout;
  ASSERT_EQ(0, mixer_->RegistDataOberver(kMixerInnerPlayoutObserver, &inner));
  ASSERT_EQ(0, mixer_->RegistDataOberver(SUB_OBSERVER, &playout));
  mixer_->Process();
  ASSERT_EQ(1, inner.render_calls);
  EXPECT_EQ(std::vector<int16_t>(80, 0), inner.last_samples);
  EXPECT_EQ(8000u, inner.last_rate);
  EXPECT_EQ(2u, inner.last_bytes_per_sample);
  EXPECT_EQ(1, playout.render_calls);
  EXPECT_TRUE(playout.last_samples.empty());
  ASSERT_EQ(1, receiver_.calls);
  EXPECT_TRUE(receiver_.last.muted());
  EXPECT_EQ(80u, receiver_.last.samples_per_channel_);
}

TEST_F(ConferenceMixerTest, MutedParticipantClearsTheVoicedFlagAndSsrcZeroNeverReachesVolumeTap) {
  // Added first, so mixed last: new active frames go to the front.
  ScriptedParticipant* muted = Add(2000);
  muted->answer_ = MixerParticipant::kMuted;
  muted->ssrc_ = 0;
  ScriptedParticipant* voiced = Add(1000);
  voiced->voiced_ = true;
  voiced->ssrc_ = 1234;
  TapRecorder volume;
  ASSERT_EQ(0, mixer_->RegistDataOberver(VOLUME_DATA_OBSERVER, &volume));
  mixer_->Process();
  // The voiced frame is mixed first and the muted one after it, so the order of the Add() calls
  // matters for this result.
  EXPECT_FALSE(receiver_.last.voiced_);
  EXPECT_EQ(1u, receiver_.last.ssrc_);
  for (const TapRecorder::Volume& v : volume.volumes) EXPECT_NE(0u, v.ssrc);
  // The loop above also passes when nothing was reported, so this makes sure that the tap did
  // receive the stream.
  bool saw_stream = false;
  for (const TapRecorder::Volume& v : volume.volumes) saw_stream |= v.ssrc == 1234;
  EXPECT_TRUE(saw_stream);
}

// The failing participant would be the louder one; it must neither take a place nor cause halving,
// and no frame may stay out of the pool because of it.
TEST_F(ConferenceMixerTest, ErrorAnswerSkipsTheParticipant) {
  kiv_test::RecordedTrace trace;
  Add(1000);
  ScriptedParticipant* broken = Add(5000);
  broken->answer_ = MixerParticipant::kError;
  mixer_->Process();
  mixer_->Process();
  EXPECT_EQ(1000, MixedSample(100)) << "one participant mixed: no halving";
  EXPECT_TRUE(trace.Contains("failed to GetAudioFrameWithMuted() from participant"));
  EXPECT_EQ(0, mixer_->frame_pool().outstanding());
}

// Each change of the mute state takes one cycle to fade, and full silence starts only with the
// cycle after the fade-out.
TEST_F(ConferenceMixerTest, MuteFadesOutThenSilencesThenFadesIn) {
  Add(10000);
  // Uses up the newcomer's ramp, so that the fade-out below starts from the full 10000.
  mixer_->Process();
  mixer_->SetMixedAudioMute(true);
  mixer_->Process();
  EXPECT_EQ(10000, MixedSample(0));
  EXPECT_LT(MixedSample(159), 100) << "faded out over the last 128 samples";
  mixer_->Process();
  EXPECT_TRUE(receiver_.last.muted());
  mixer_->SetMixedAudioMute(false);
  mixer_->Process();
  EXPECT_LT(MixedSample(0), 100) << "faded in";
  EXPECT_EQ(10000, MixedSample(159));
}

TEST_F(ConferenceMixerTest, StatisticsLineEveryFiveSeconds) {
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  ScriptedParticipant* p = Add(1000);
  p->ssrc_ = 4242;
  for (int i = 0; i < 3; ++i) mixer_->Process();
  // Moves just past the five-second interval, so the fourth cycle writes the line and is itself
  // counted in it.
  clock_.AdvanceTimeMillis(5001);
  mixer_->Process();
  EXPECT_TRUE(log.Contains("AudioMixer : total mix cnt 4, stream list size 1, [4242]:4:1000"));
  EXPECT_FALSE(log.Contains("[1]:"));
}

// Checks the rounding at both ends of the table: 1 / 79 = 0.01266 becomes 0.0127 and 78 / 79 =
// 0.98734 becomes 0.9873.
TEST(AudioFrameManipulatorTest, RampTableAndEnergy) {
  EXPECT_FLOAT_EQ(0.0f, RampFactor(0));
  EXPECT_FLOAT_EQ(0.0127f, RampFactor(1));
  EXPECT_FLOAT_EQ(0.9873f, RampFactor(78));
  EXPECT_FLOAT_EQ(1.0f, RampFactor(79));

  AudioFrame frame;
  std::vector<int16_t> samples(160, 10000);
  frame.UpdateFrame(0, samples.data(), 160, 16000, AudioFrame::kNormalSpeech,
                    AudioFrame::kVadActive);
  // 160 x 10^8 wraps the 32-bit sum.
  EXPECT_EQ(static_cast<uint32_t>(160ull * 100000000ull), AudioFrameEnergy(frame));
  AudioFrameRampOut(&frame);
  EXPECT_EQ(10000, frame.data()[0]);
  // Sample 78 is scaled with the factor of step 1, 0.0127 * 10000 = 127; the tolerance covers
  // truncation of the float product.
  EXPECT_NEAR(127, frame.data()[78], 1);
  EXPECT_EQ(0, frame.data()[79]);
  EXPECT_EQ(0, frame.data()[159]);
  frame.Mute();
  EXPECT_EQ(0u, AudioFrameEnergy(frame));
}

// Uses the limiter that Create() supplies, so the levels are checked within bounds rather than
// exactly.
TEST(AudioConferenceMixerCreateTest, ProductionMixerMixesWithItsOwnLimiter) {
  std::unique_ptr<AudioConferenceMixer> mixer = AudioConferenceMixer::Create(3);
  ASSERT_NE(nullptr, mixer);
  ScriptedParticipant a(1000, AudioFrame::kVadActive);
  ScriptedParticipant b(2000, AudioFrame::kVadActive);
  MixReceiver receiver;
  mixer->RegisterMixedStreamReceiver(&receiver);
  mixer->SetMixable(&a, true);
  mixer->SetMixable(&b, true);
  mixer->Process();
  mixer->Process();
  EXPECT_EQ(2, receiver.calls);
  // A quiet sum passes the limiter's 0 dB compression almost unchanged.
  EXPECT_NEAR(3000, receiver.last.data()[100], 30);
  // A loud one is limited below full scale instead of saturating.
  a.value_ = 30000;
  // Two levels of 30000 add up to 60000, far above the 16-bit limit of 32767.
  b.value_ = 30000;
  // Twenty cycles are 200 ms of audio, giving the limiter time to react before the level is read.
  for (int i = 0; i < 20; ++i) mixer->Process();
  EXPECT_LT(receiver.last.data()[100], 32000);
  EXPECT_GT(receiver.last.data()[100], 16000);
  // Both participants are declared after the mixer and so are destroyed before it; they must be
  // off its list by then.
  mixer->SetMixable(&a, false);
  mixer->SetMixable(&b, false);
}

}  // namespace
}  // namespace webrtc
