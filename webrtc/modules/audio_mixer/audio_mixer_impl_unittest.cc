/*
 * Drives the mixer with scripted sources and checks the chosen rate, the selection and fades, the
 * volume, the periodic log lines and the limiter. The fixture owns the sources, a fake clock and a
 * mixer without limiter, so most expected samples are plain sums of the source values. Tests
 * change a source's public fields between mixes and then look at the output frame, the gains or
 * the log. Since a gain moves by a tenth per mix, many tests first mix ten times to bring their
 * sources to full gain.
 */
#include "webrtc/modules/audio_mixer/audio_mixer_impl.h"

#include <math.h>

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_measure.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace webrtc {
namespace {

// Delivers frames of one constant value at the asked rate.
class ScriptedSource : public AudioMixer::Source {
 public:
  ScriptedSource(int16_t value, int preferred_rate = 16000, int ssrc = 1000)
      : value(value), preferred_rate(preferred_rate), ssrc(ssrc) {}

  AudioFrameInfo GetAudioFrameWithInfo(int sample_rate_hz, AudioFrame* frame) override {
    ++frame_requests;
    // The request is counted but the frame is left alone, as from a stream that has nothing to
    // deliver.
    if (answer == AudioFrameInfo::kError) return answer;
    const size_t samples = static_cast<size_t>(sample_rate_hz / 100);
    std::vector<int16_t> data(samples * channels, value);
    if (tone_hz > 0) {
      // The phase runs on over the calls, so the tone has no break where two frames meet.
      for (size_t i = 0; i < samples; ++i, ++tone_phase) {
        const double t = static_cast<double>(tone_phase) / sample_rate_hz;
        for (size_t ch = 0; ch < channels; ++ch) {
          data[i * channels + ch] = static_cast<int16_t>(value * sin(2 * M_PI * tone_hz * t));
        }
      }
    }
    // Null data marks the frame itself as muted, in line with the answer.
    frame->UpdateFrame(0, answer == AudioFrameInfo::kMuted ? nullptr : data.data(), samples,
                       sample_rate_hz, AudioFrame::kNormalSpeech, vad, channels);
    return answer;
  }
  bool GetRedStats(AudioRedStats* stats, uint32_t asked_ssrc) override {
    ++red_stats_requests;
    if (!red_stats_answer) return false;
    *stats = red_stats;
    // Returns the SSRC the mixer asked for, so the logged line shows which one it passed.
    stats->ssrc = asked_ssrc;
    return true;
  }
  int Ssrc() const override { return ssrc; }
  int PreferredSampleRate() const override { return preferred_rate; }

  int16_t value;
  int preferred_rate;
  int ssrc;
  size_t channels = 1;
  // A sine of amplitude `value` instead of a constant when set.
  double tone_hz = 0;
  size_t tone_phase = 0;
  AudioFrame::VADActivity vad = AudioFrame::kVadActive;
  AudioFrameInfo answer = AudioFrameInfo::kNormal;
  bool red_stats_answer = false;
  AudioRedStats red_stats;
  int frame_requests = 0;
  int red_stats_requests = 0;
};

class AudioMixerTest : public ::testing::Test {
 protected:
  // Without a limiter the sums are merely saturated, which makes exact sample values predictable.
  AudioMixerTest() : mixer_(AudioMixerImpl::CreateWithLimiter(nullptr)) {}
  ~AudioMixerTest() override {
    // sources_ is declared after mixer_ and is destroyed first, so the mixer has to let go of the
    // pointers here.
    for (auto& source : sources_) mixer_->RemoveSource(source.get());
  }
  ScriptedSource* Add(int16_t value, int rate = 16000) {
    // SSRCs follow the order of adding: 1000 for the first source, 1001 for the second.
    sources_.emplace_back(
        new ScriptedSource(value, rate, 1000 + static_cast<int>(sources_.size())));
    mixer_->AddSource(sources_.back().get());
    return sources_.back().get();
  }
  void MixTimes(int times) {
    for (int i = 0; i < times; ++i) mixer_->Mix(1, &frame_);
  }
  // The end of the frame is where a ramp has come closest to its target.
  int16_t LastSample() const {
    return frame_.data()[frame_.samples_per_channel_ * frame_.num_channels_ - 1];
  }

  // Declared before the mixer, whose constructor already reads the time.
  rtc::ScopedFakeClock clock_;
  rtc::scoped_refptr<AudioMixerImpl> mixer_;
  std::vector<std::unique_ptr<ScriptedSource>> sources_;
  AudioFrame frame_;
};

TEST_F(AudioMixerTest, WithoutSourcesMixesAMutedFrameAt48k) {
  mixer_->Mix(2, &frame_);
  EXPECT_EQ(48000, mixer_->OutputFrequency());
  EXPECT_TRUE(frame_.muted());
  EXPECT_EQ(480u, frame_.samples_per_channel_);
  EXPECT_EQ(2u, frame_.num_channels_);
}

// Preferences between two native rates are rounded up, as 11025 to 16000 and 22050 to 32000; 96000
// lies above them and ends at 48000.
TEST_F(AudioMixerTest, OutputRateIsTheNativeRateAboveTheHighestPreference) {
  struct Case {
    std::vector<int> preferred;
    int rate;
  } cases[] = {{{8000}, 8000},          {{8000, 11025}, 16000}, {{16000, 44100}, 48000},
               {{32000, 16000}, 32000}, {{22050}, 32000},       {{96000}, 48000}};
  for (const Case& c : cases) {
    // One mixer serves all the cases, so the old sources are taken out before they are deleted.
    for (auto& source : sources_) mixer_->RemoveSource(source.get());
    sources_.clear();
    for (int rate : c.preferred) Add(100, rate);
    mixer_->Mix(1, &frame_);
    EXPECT_EQ(c.rate, mixer_->OutputFrequency()) << c.preferred.back();
    EXPECT_EQ(static_cast<size_t>(c.rate / 100), frame_.samples_per_channel_);
  }
}

TEST_F(AudioMixerTest, NewSourceReachesFullGainAfterTenMixes) {
  ScriptedSource* source = Add(10000);
  for (int mix = 1; mix <= 10; ++mix) {
    mixer_->Mix(1, &frame_);
    EXPECT_FLOAT_EQ(mix / 10.f, mixer_->GainOf(source)) << "mix " << mix;
  }
  // The tenth mix still ramps within the frame; in the eleventh the gain is 1 from the first
  // sample to the last.
  mixer_->Mix(1, &frame_);
  EXPECT_EQ(10000, frame_.data()[0]);
  EXPECT_EQ(10000, LastSample());
}

TEST_F(AudioMixerTest, FiveSourcesKeepTheThreeLoudestAndFadeTheOthersOut) {
  ScriptedSource* quietest = Add(100);
  ScriptedSource* quiet = Add(200);
  Add(300);
  ScriptedSource* loud = Add(400);
  ScriptedSource* loudest = Add(500);
  MixTimes(11);  // The tenth mix still ramps from 0.9 to 1.0.
  // 300 + 400 + 500, the three loudest; the other two have never left gain 0.
  EXPECT_EQ(1200, LastSample());
  EXPECT_FALSE(mixer_->IsMixed(quietest));
  EXPECT_FLOAT_EQ(0.f, mixer_->GainOf(quiet));

  // Drops both below 100, so the sources at 300, 200 and 100 are now the loudest. Ten mixes later
  // the two have faded out and the sum is 600.
  loud->value = 20;
  loudest->value = 10;
  for (int mix = 1; mix <= 10; ++mix) {
    mixer_->Mix(1, &frame_);
    EXPECT_FALSE(mixer_->IsMixed(loudest));
    EXPECT_NEAR(1.f - mix / 10.f, mixer_->GainOf(loudest), 1e-6) << "mix " << mix;
    EXPECT_NEAR(mix / 10.f, mixer_->GainOf(quietest), 1e-6) << "mix " << mix;
  }
  mixer_->Mix(1, &frame_);
  EXPECT_EQ(600, LastSample());
}

TEST_F(AudioMixerTest, OnlyTheThreeLoudestFadingSourcesStayInTheMix) {
  std::vector<ScriptedSource*> first, second, third;
  // Energies stay below 2^32: the sums of squares wrap.
  for (int i = 0; i < 3; ++i) first.push_back(Add(3000));
  for (int i = 0; i < 3; ++i) second.push_back(Add(1));
  for (int i = 0; i < 3; ++i) third.push_back(Add(1));
  MixTimes(10);
  // 5000 squared over 160 samples is 4.0e9, just under 2^32; 6000 would wrap and could rank below
  // 3000.
  for (ScriptedSource* s : second) s->value = 5000;
  MixTimes(5);  // The first fall to 0.5 while the second rise to 0.5.
  // The third group is now loudest and starts to rise, which sends the other two groups down
  // together. The first is made quieter than the second, so order of adding and loudness point to
  // different winners for the three fading places.
  for (ScriptedSource* s : first) s->value = 100;
  for (ScriptedSource* s : second) s->value = 2000;
  for (ScriptedSource* s : third) s->value = 3000;
  mixer_->Mix(1, &frame_);
  // Six sources fall from 0.5 to 0.4; only the three loud ones are mixed:
  // 3 x 3000 x 0.099375 + 3 x 2000 x 0.400625 at the last sample.
  EXPECT_NEAR(3 * 298 + 3 * 801, LastSample(), 6) << "with the first three it is 120 more";
}

TEST_F(AudioMixerTest, MutedAndFailingSourcesAreNotSelected) {
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  ScriptedSource* muted = Add(30000);
  ScriptedSource* failing = Add(30000);
  ScriptedSource* plain = Add(1000);
  // Three sources fit the budget, so all of them reach full gain before the answers change.
  MixTimes(10);
  muted->answer = AudioMixer::Source::AudioFrameInfo::kMuted;
  failing->answer = AudioMixer::Source::AudioFrameInfo::kError;
  mixer_->Mix(1, &frame_);
  EXPECT_FALSE(mixer_->IsMixed(muted));
  EXPECT_FLOAT_EQ(0.9f, mixer_->GainOf(muted));
  EXPECT_TRUE(mixer_->IsMixed(failing)) << "an error leaves the status untouched";
  EXPECT_FLOAT_EQ(1.0f, mixer_->GainOf(failing));
  EXPECT_TRUE(log.Contains("GetAudioFromSources: failed to GetAudioFrameWithInfo() from source"));
  // The muted source is still fading and stays in the mix list but adds nothing, and the failing
  // one is not in the list, so the plain source is heard alone.
  EXPECT_EQ(1000, LastSample());
  EXPECT_TRUE(mixer_->IsMixed(plain));
}

// Expected values are the sample times a factor, shifted right by 15: volume 1 gives 13 x 20000 >>
// 15 = 7. The curve is not linear, and 100 lies a little below the untouched 20000.
TEST_F(AudioMixerTest, MixVolumeTable) {
  struct Case {
    int volume;
    int16_t expected;
    bool muted;
  } cases[] = {{-1, 20000, false},
               {101, 20000, false},
               {0, 0, true},
               {100, static_cast<int16_t>(31073 * 20000 >> 15), false},
               {1, static_cast<int16_t>(13 * 20000 >> 15), false}};
  Add(20000);
  // Brings the gain to 1, so that from here on the volume alone changes the samples.
  MixTimes(10);
  for (const Case& c : cases) {
    mixer_->SetMixVolume(c.volume);
    mixer_->Mix(1, &frame_);
    EXPECT_EQ(c.muted, frame_.muted()) << c.volume;
    EXPECT_EQ(c.expected, frame_.data()[7]) << c.volume;
  }
}

TEST_F(AudioMixerTest, RedStatisticsAreAskedAfterTenSecondsUntilOneSourceAnswers) {
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  ScriptedSource* a = Add(100);
  ScriptedSource* b = Add(200);
  MixTimes(3);
  clock_.AdvanceTimeMillis(10000);
  mixer_->Mix(1, &frame_);
  EXPECT_EQ(0, a->red_stats_requests) << "exactly ten seconds is not yet due";
  clock_.AdvanceTimeMillis(1);
  MixTimes(2);
  EXPECT_EQ(2, a->red_stats_requests) << "nobody answered: asked again on every mix";
  EXPECT_EQ(2, b->red_stats_requests);
  EXPECT_FALSE(log.Contains("Audio Red stats"));

  b->red_stats_answer = true;
  // The SSRC of 0 is replaced by the one asked for. The record count of 50 is printed before the
  // flagged count of 3, the reverse of their order here, and the ratio is cut to two digits.
  b->red_stats = {0, 65530, 12, 2000, 17, 3, 50, 0.1234f};
  MixTimes(3);
  EXPECT_EQ(3, b->red_stats_requests) << "answered once, then not asked for ten seconds";
  EXPECT_EQ(3, a->red_stats_requests);
  EXPECT_TRUE(log.Contains("Audio Red stats, [1001]:65530:12:2000:17:50(3):0.12"));
}

TEST_F(AudioMixerTest, SummaryLinesEveryFiveSeconds) {
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  Add(100);
  MixTimes(4);
  clock_.AdvanceTimeMillis(5001);
  // The fifth mix is the first one past the period, and it is itself included in the count of 5.
  mixer_->Mix(1, &frame_);
  EXPECT_TRUE(log.Contains("AudioMixer : total mix cnt 5, stream list size 1, [1000]:5:100"));
  EXPECT_TRUE(
      log.Contains("AudioMixer, audio_source_mixing_data_list [ssrc:1000, is_mixed:true] "));
  EXPECT_TRUE(log.Contains("AudioMixer, ramp_list [ssrc:1000, is_mixed:true, is_used:true] "));
  log.Clear();
  // The previous summary restarted the period, so the next mix stays silent.
  mixer_->Mix(1, &frame_);
  EXPECT_FALSE(log.Contains("AudioMixer : total mix cnt"));
}

TEST(AudioMixerCreateTest, ProductionMixerCarriesTheSumThroughItsLimiter) {
  rtc::scoped_refptr<AudioMixer> mixer = AudioMixer::Create();
  EXPECT_TRUE(mixer->HasOneRef());
  ScriptedSource a(12000, 48000, 1);
  ScriptedSource b(8000, 48000, 2);
  a.tone_hz = b.tone_hz = 1000;
  // The other source stays mono, so the combiner has to widen it to stereo before adding.
  a.channels = 2;
  mixer->AddSource(&a);
  mixer->AddSource(&b);
  AudioFrame frame;
  std::vector<int16_t> left;
  for (int i = 0; i < 100; ++i) {
    mixer->Mix(2, &frame);
    ASSERT_EQ(48000, frame.sample_rate_hz_);
    ASSERT_EQ(2u, frame.num_channels_);
    // After the fade-in.
    for (size_t j = 0; i >= 20 && j < frame.samples_per_channel_; ++j) {
      // Takes the left channel of the interleaved samples. 80 frames of 480 samples make 38400,
      // which is 800 whole periods of the 1000 Hz tone.
      left.push_back(frame.data()[2 * j]);
    }
  }
  // The in-phase tones add to 20000; the limiter does not compress it yet.
  const double amplitude = kiv_test::ToneAmplitude(left.data(), left.size(), 48000, 1000);
  // Half a decibel allows amplitudes from about 18900 to 21200.
  EXPECT_NEAR(20.0 * log10(20000.0), 20.0 * log10(amplitude), 0.5) << amplitude;
  mixer->RemoveSource(&a);
  mixer->RemoveSource(&b);
}

}  // namespace
}  // namespace webrtc
