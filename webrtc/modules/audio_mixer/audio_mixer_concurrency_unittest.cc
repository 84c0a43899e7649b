// The playout thread mixes while other threads add and remove sources and
// change the volume, as receive streams come and go during a call; run under
// TSan this shows the locking (and the atomic volume) holds.

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_conference_mixer/audio_conference_mixer_impl.h"
#include "webrtc/modules/audio_mixer/audio_mixer_impl.h"

namespace webrtc {
namespace {

// Serves as a source for both mixers, so the two tests share one stub. The value is const and each
// call fills the caller's frame from a local buffer, so calls from different threads share no
// mutable state here.
class ConstantStream : public AudioMixer::Source, public MixerParticipant {
 public:
  explicit ConstantStream(int16_t value) : value_(value) {}
  AudioMixer::Source::AudioFrameInfo GetAudioFrameWithInfo(int rate, AudioFrame* frame) override {
    Fill(rate, frame);
    return AudioMixer::Source::AudioFrameInfo::kNormal;
  }
  bool GetRedStats(AudioRedStats*, uint32_t) override { return false; }
  int Ssrc() const override { return value_; }
  int PreferredSampleRate() const override { return 16000; }
  MixerParticipant::AudioFrameInfo GetAudioFrameWithMuted(int32_t, AudioFrame* frame) override {
    Fill(16000, frame);
    return MixerParticipant::kNormal;
  }
  int32_t NeededFrequency(int32_t) const override { return 16000; }

 private:
  void Fill(int rate, AudioFrame* frame) {
    // A frame is 10 ms long: at 16000 Hz that is 160 samples.
    std::vector<int16_t> samples(static_cast<size_t>(rate / 100), value_);
    frame->UpdateFrame(0, samples.data(), samples.size(), rate, AudioFrame::kNormalSpeech,
                       AudioFrame::kVadActive);
  }
  const int16_t value_;
};

constexpr int kMixes = 2000;

TEST(AudioMixerConcurrencyTest, SourcesComeAndGoWhileMixing) {
  rtc::scoped_refptr<AudioMixerImpl> mixer = AudioMixerImpl::CreateWithLimiter(nullptr);
  ConstantStream steady(1000);
  // Stays registered for the whole run. With no source at all the mixer would go to 48000 Hz and
  // the check for 160 samples would fail.
  mixer->AddSource(&steady);
  std::atomic<bool> mixing{true};
  std::thread registrar([&] {
    std::vector<std::unique_ptr<ConstantStream>> streams;
    for (int i = 0; i < 8; ++i) streams.emplace_back(new ConstantStream(static_cast<int16_t>(i)));
    // The main thread sets the length of the test: this loop turns over as often as it can until
    // the flag falls.
    for (int round = 0; mixing; ++round) {
      ConstantStream* stream = streams[round % streams.size()].get();
      mixer->AddSource(stream);
      // Runs through 0 to 119, so it covers muting (0), scaling (1 to 100) and the values above
      // 100 that leave the frame as it is.
      mixer->SetMixVolume(round % 120);
      mixer->RemoveSource(stream);
    }
  });
  AudioFrame frame;
  for (int i = 0; i < kMixes; ++i) {
    mixer->Mix(1, &frame);
    ASSERT_EQ(160u, frame.samples_per_channel_);
  }
  // Must come before the join, which would otherwise wait for a loop that has no other way to end.
  mixing = false;
  registrar.join();
  // The stream is declared after the mixer and so destroyed before it; the mixer must drop its
  // pointer first.
  mixer->RemoveSource(&steady);
}

TEST(AudioMixerConcurrencyTest, ConferenceParticipantsAndTapsChangeWhileProcessing) {
  std::unique_ptr<AudioConferenceMixer> mixer = AudioConferenceMixer::Create(1);
  ASSERT_NE(nullptr, mixer);
  ConstantStream steady(1000);
  mixer->SetMixable(&steady, true);
  class Tap : public AudioDeviceDataObserver {
    void OnCaptureData(const int16_t*, size_t, size_t, size_t, uint32_t) override {}
    void OnRenderData(const int16_t*, size_t, size_t, size_t, uint32_t) override {}
    void OnVolumeData(int, uint32_t, bool) override {}
  } tap;
  std::atomic<bool> mixing{true};
  std::thread registrar([&] {
    // Lives on this thread's stack, so each round has to unregister it before the loop can end.
    ConstantStream other(2000);
    for (int round = 0; mixing; ++round) {
      mixer->SetMixable(&other, true);
      mixer->SetAnonymous(&other, round % 2 == 0);
      // Odd rounds ask for kSwbInHz and even ones for kLowestPossible, so the minimum changes
      // while Process runs.
      mixer->SetMinimumMixingFrequency(round % 2 ? AudioConferenceMixer::kSwbInHz
                                                 : AudioConferenceMixer::kLowestPossible);
      mixer->RegistDataOberver(SUB_OBSERVER, &tap);
      mixer->SetMixedAudioMute(round % 3 == 0);
      mixer->UnRegistDataOberver(SUB_OBSERVER);
      mixer->SetMixable(&other, false);
    }
  });
  for (int i = 0; i < kMixes; ++i) mixer->Process();
  mixing = false;
  registrar.join();
  mixer->SetMixable(&steady, false);
}

}  // namespace
}  // namespace webrtc
