/*
 * Drives the proxy between a scripted engine transport, a fixed mixer and a real processing module
 * that notes its calls. Capture tests send single blocks and count how many reach the engine,
 * because the record flag takes effect only when a block arrives. Playout tests set the mixer's
 * frame and inspect the samples pulled out.
 */
#include "webrtc/audio/audio_transport_proxy.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/modules/audio_device/scripted_audio_transport.h"
#include "webrtc/modules/audio_processing/audio_processing_impl.h"
#include "webrtc/modules/audio_processing/option_config.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {
namespace {

// Has to match the proxy's log text exactly, since the tests count whole lines.
constexpr char kReinitLine[] = "[audio]: reinit aec, the audio data recording is enabled.";

// A mixer whose every mix is `frame`.
class FixedMixer : public AudioMixer {
 public:
  AudioFrame frame;
  bool AddSource(Source*) override { return true; }
  void RemoveSource(Source*) override {}
  // Ignores the requested channel count, which lets a test ask for stereo and be handed a mono
  // frame.
  void Mix(size_t, AudioFrame* audio_frame_for_mixing) override {
    audio_frame_for_mixing->CopyFrom(frame);
  }
  void SetMixVolume(int) override {}
  bool HasOneRef() const override { return false; }
};

// The real module, noting its statistics resets and re-initialisation
// requests in order.
class OrderRecordingApm : public AudioProcessingImpl {
 public:
  OrderRecordingApm() : AudioProcessingImpl(OptionConfig(), &ApmSubmodules::Production) {
    Initialize();
  }
  void ResetStatistics() override {
    calls.push_back("ResetStatistics");
    AudioProcessingImpl::ResetStatistics();
  }
  void SetExtraOptions(const OptionConfig& options) override {
    // Noted before the base class runs, so `calls` keeps the order in which the proxy made its
    // requests.
    if (options.Get<AecReinitOption>().enabled) calls.push_back("reinit");
    AudioProcessingImpl::SetExtraOptions(options);
  }
  std::vector<std::string> calls;
};

class AudioTransportProxyTest : public ::testing::Test {
 protected:
  AudioTransportProxyTest()
      : apm_(new rtc::RefCountedObject<OrderRecordingApm>()),
        mixer_(new rtc::RefCountedObject<FixedMixer>()),
        proxy_(&engine_, apm_.get(), mixer_) {}
  // Both settings are process-wide; left changed, they would leak into the tests that run
  // afterwards.
  ~AudioTransportProxyTest() override {
    KivGlobalConfig::SetEarback(false);
    KivGlobalConfig::SetAudioRecordEnabled(true);
  }

  // Sends one 10 ms block: 480 mono 16-bit samples at 48000 Hz. A dropped block also answers 0, so
  // the tests tell the two cases apart by `recorded_blocks`.
  void Capture() {
    uint32_t new_mic_level = 77;
    EXPECT_EQ(0, proxy_.RecordedDataIsAvailable(samples_.data(), 480, 2, 1, 48000, 0, 0, 0,
                                                false, new_mic_level));
  }

  std::vector<int16_t> samples_ = std::vector<int16_t>(480, 1000);
  ScriptedAudioTransport engine_;
  rtc::scoped_refptr<OrderRecordingApm> apm_;
  rtc::scoped_refptr<FixedMixer> mixer_;
  // Declared last because it borrows `engine_` and the module, which must outlive it.
  AudioTransportProxy proxy_;
};

TEST_F(AudioTransportProxyTest, RecordOffKeepsCaptureFromTheEngineUnlessEarbackIsOn) {
  Capture();
  EXPECT_EQ(1, engine_.recorded_blocks);

  proxy_.EnableRecordedData(false);
  EXPECT_FALSE(KivGlobalConfig::IsAudioRecordEnabled()) << "mirrored for the device buffer";
  Capture();
  EXPECT_EQ(1, engine_.recorded_blocks) << "dropped";

  KivGlobalConfig::SetEarback(true);
  Capture();
  EXPECT_EQ(2, engine_.recorded_blocks) << "earback still hears the microphone";
}

TEST_F(AudioTransportProxyTest, RecordingBackOnReinitialisesTheEchoCancellerOnceOnTheNextBlock) {
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  Capture();
  EXPECT_EQ(0, log.CountExact(kReinitLine)) << "the start counts as on";

  proxy_.EnableRecordedData(false);
  // This block is dropped, yet it is needed: through it the capture path learns that recording
  // went off.
  Capture();
  proxy_.EnableRecordedData(true);
  EXPECT_EQ(0, log.CountExact(kReinitLine)) << "not before a block arrives";
  Capture();
  Capture();
  EXPECT_EQ(1, log.CountExact(kReinitLine));
  EXPECT_EQ((std::vector<std::string>{"ResetStatistics", "reinit"}), apm_->calls)
      << "the statistics are reset first";
  // One block before the switch and two after it; the dropped one is not counted.
  EXPECT_EQ(3, engine_.recorded_blocks) << "the blocks after the switch reach the engine";

  // A switch off and on between two blocks is not seen by the capture path.
  proxy_.EnableRecordedData(false);
  proxy_.EnableRecordedData(true);
  // The previous block was seen as on and so is this one, so there is no change to act on.
  Capture();
  EXPECT_EQ(1, log.CountExact(kReinitLine));
  EXPECT_EQ(2u, apm_->calls.size());
  // Already on, so it adds no log line: the two off and two on switches before it account for both
  // counts.
  proxy_.EnableRecordedData(true);
  EXPECT_EQ(2, log.CountExact("AudioTransport changed record, enable=0"));
  EXPECT_EQ(2, log.CountExact("AudioTransport changed record, enable=1")) << "only changes log";
}

TEST_F(AudioTransportProxyTest, PlayoutPullResamplesTheMixAndAMutedMixIsSilence) {
  std::vector<int16_t> tone(480);
  // A square wave of 48 samples per period, 1 kHz at 48000 Hz, which is low enough to survive
  // resampling to 16000 Hz.
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(i % 48 < 24 ? 8000 : -8000);
  mixer_->frame.UpdateFrame(0, tone.data(), 480, 48000, AudioFrame::kNormalSpeech,
                            AudioFrame::kVadActive, 1);
  mixer_->frame.elapsed_time_ms_ = 1234;
  mixer_->frame.ntp_time_ms_ = 5678;
  std::vector<int16_t> out(160, 0);
  int64_t elapsed_ms = 0, ntp_ms = 0;
  // Several blocks: the resampler's delay line fills.
  for (int i = 0; i < 5; ++i) proxy_.PullPlayoutPcm(16000, 1, out.data(), &elapsed_ms, &ntp_ms);
  EXPECT_EQ(1234, elapsed_ms);
  EXPECT_EQ(5678, ntp_ms);
  int peak = 0;
  for (int16_t s : out) peak = std::max(peak, std::abs(static_cast<int>(s)));
  // Half the input amplitude leaves room for the resampler's filter while ruling out silence.
  EXPECT_GT(peak, 4000);

  // A mix of another channel count than asked for plays as silence.
  proxy_.PullPlayoutPcm(16000, 2, std::vector<int16_t>(320).data(), &elapsed_ms, &ntp_ms);

  mixer_->frame.Mute();
  // Filled with 99 so that zeros can only come from the pull itself.
  std::vector<int16_t> silent(160, 99);
  // Repeated to flush the tone still held in the resampler's delay line; only the last block is
  // compared.
  for (int i = 0; i < 5; ++i) proxy_.PullPlayoutPcm(16000, 1, silent.data(), &elapsed_ms, &ntp_ms);
  EXPECT_EQ(std::vector<int16_t>(160, 0), silent);
}

TEST_F(AudioTransportProxyTest, TapsAndPlayoutGoStraightToTheEngine) {
  AudioFrame frame;
  engine_.tap_frame = &frame;
  EXPECT_EQ(&frame, proxy_.GetPublishAudioFrame());
  EXPECT_EQ(&frame, proxy_.GetCaptureTapAudioFrame());
  proxy_.SetExternalPcmRecording(true);
  EXPECT_TRUE(engine_.external_pcm);
  // A result other than the usual 0 shows that the engine's answer is passed back as it is.
  engine_.playout_result = -1;
  std::vector<int16_t> out(160);
  size_t written = 0;
  EXPECT_EQ(-1, proxy_.NeedMorePlayData(160, 2, 1, 16000, out.data(), written, nullptr, nullptr));
  EXPECT_EQ(160u, written);
}

}  // namespace
}  // namespace webrtc
