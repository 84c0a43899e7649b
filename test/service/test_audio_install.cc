// Linked into the test-audio service program only: the real service, whose
// provider makes the production peer connection factory over its device
// control's module as always, and then plays a WAV file as the engine's
// microphone and writes what the device plays (its subscribe tap) to a file,
// where test/service/test_audio_variables.h names them.
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "test/service/test_audio_variables.h"
#include "ua/provider/modules/audio_device_ctl.h"
#include "ua/provider/modules/peer_connection_factory.h"
#include "ua/provider/modules/shared_data.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/voice_engine/include/voe_file.h"

namespace {

constexpr int kSubscribeTap = 1;

// The played blocks' first channel, appended to a file as they come (on the
// playout pump: a test build's cost).
class TapFile : public ::AudioDeviceDataObserver {
 public:
  explicit TapFile(const std::string& path) : path_(path), file_(fopen(path.c_str(), "wb")) {}
  bool ok() const { return file_ != nullptr; }
  void OnCaptureData(const int16_t*, size_t, size_t, size_t, uint32_t) override {}
  void OnRenderData(const int16_t* samples, size_t samples_per_channel, size_t, size_t channels,
                    uint32_t sample_rate) override {
    if (!rate_written_) {
      if (FILE* rate = fopen((path_ + ".rate").c_str(), "w")) {
        fprintf(rate, "%u\n", sample_rate);
        fclose(rate);
      }
      rate_written_ = true;
    }
    for (size_t i = 0; i < samples_per_channel; ++i) fwrite(&samples[i * channels], 2, 1, file_);
    fflush(file_);
  }
  void OnVolumeData(int, uint32_t, bool) override {}

 private:
  const std::string path_;
  FILE* const file_;
  bool rate_written_ = false;
};

void StartTestAudio(rtc::Thread* worker, webrtc::AudioDeviceModuleImpl* adm,
                    cricket::WebRtcVoiceEngine* voice_engine) {
  if (const char* tap_path = getenv(kiv_test::kTestAudioTapVariable)) {
    // Lives as long as the process, as the device module may (held by a
    // static, so leak checks see it reachable).
    static TapFile* tap = nullptr;
    tap = new TapFile(tap_path);
    if (!tap->ok() || adm->RegistDataOberver(kSubscribeTap, tap, true) != 0)
      RTC_LOG(LS_ERROR) << "test audio: cannot record the subscribe tap to " << tap_path;
  }
  if (const char* microphone = getenv(kiv_test::kTestAudioMicrophoneVariable)) {
    worker->Invoke<void>(RTC_FROM_HERE, [&] {
      webrtc::VoEFile* file = webrtc::VoEFile::GetInterface(voice_engine->voice_engine());
      if (file->StartPlayingFileAsMicrophone(-1, microphone, true, false,
                                             webrtc::kFileFormatWavFile) != 0)
        RTC_LOG(LS_ERROR) << "test audio: cannot play " << microphone << " as the microphone";
      file->Release();
    });
  }
}

struct InstallTestAudio {
  InstallTestAudio() {
    SharedData::SetFactoryCreatorForTesting(
        [](rtc::Thread* network, rtc::Thread* worker, rtc::Thread* signaling) {
          rtc::scoped_refptr<webrtc::AudioDeviceModuleImpl> adm =
              SharedData::Instance()->GetAudioDeviceCtl()->CreateAudioDeviceModule();
          rtc::scoped_refptr<ProviderPeerConnectionFactory> factory =
              CreateProviderPeerConnectionFactory(network, worker, signaling, adm.get());
          if (factory && factory->voice_engine()) StartTestAudio(worker, adm.get(), factory->voice_engine());
          return factory;
        });
  }
} g_install_test_audio;

}  // namespace
