#include "ua/api/sdk_impl/modules/sdk_media_device_test_streams.h"

#include <atomic>

#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/provider/modules/audio_accompaniment.h"
#include "ua/provider/modules/audio_detect_in_stream.h"
#include "ua/provider/modules/audio_detect_out_stream.h"
#include "ua/provider/modules/shared_voice_engine.h"

namespace {

class ProviderDeviceTestStreams : public MediaDeviceTestStreams {
 public:
  explicit ProviderDeviceTestStreams(SharedVoiceEngine* engine)
      : record_(engine->WorkerThread()),
        playout_(engine->WorkerThread()),
        file_player_(engine) {}

  int StartRecordTest(int32_t playout_device, int32_t capture_device,
                      AudioDeviceTestObserver* observer, int32_t period_ms) override {
    return record_.start(playout_device, capture_device, observer, period_ms);
  }
  int StopRecordTest() override { return record_.stop(); }
  int SetRecordTestLevel(int32_t level) override { return record_.SetAudioRecordLevel(level); }
  void SetPlayoutTestRepeats(int32_t replays) override { playout_.SetTestParam(replays); }
  int StartPlayoutTest(int32_t playout_device, const std::string& path,
                       AudioDeviceTestObserver* observer, int32_t period_ms) override {
    return playout_.start(playout_device, path, observer, period_ms);
  }
  int StopPlayoutTest() override { return playout_.stop(); }
  int SetPlayoutTestLevel(int32_t level) override { return playout_.SetAudioRecordLevel(level); }
  int StartPlayingFileAsMicrophone(const std::string& path, bool loop, bool mix_with_microphone,
                                   int format) override {
    return file_player_.StartPlayingFileAsMicrophone(path, loop, mix_with_microphone, format);
  }
  int StopPlayingFileAsMicrophone() override {
    return file_player_.StopPlayingFileAsMicrophone();
  }
  int SetFileVolume(int volume) override {
    return file_player_.SetAudioVolume(static_cast<unsigned>(volume));
  }

 private:
  // Destroyed in reverse: the file player, the playout test, the record test.
  audioDetectOutStream record_;
  audioDetectInStream playout_;
  AudioAccompaniment file_player_;
};

std::atomic<DeviceTestStreamsFactory> g_factory{nullptr};

}  // namespace

void SetDeviceTestStreamsFactoryForTesting(DeviceTestStreamsFactory factory) {
  g_factory = factory;
}

std::unique_ptr<MediaDeviceTestStreams> CreateDeviceTestStreams() {
  if (DeviceTestStreamsFactory factory = g_factory.load()) return factory();
  SharedVoiceEngine* engine = ProviderSharedVoiceEngine();
  if (!engine->WorkerThread()) {
    SDK_LOG_CLASS(LS_ERROR, "MediaDeviceTestImpl")
        << "no device test streams: the media provider has no media engine";
    return nullptr;
  }
  return std::make_unique<ProviderDeviceTestStreams>(engine);
}
