#include "ua/provider/modules/audio_accompaniment.h"

#include <functional>

#include "ua/provider/modules/shared_voice_engine.h"
#include "webrtc/modules/media_file/media_file_defines.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/voice_engine/include/voe_file.h"

namespace {

// Runs `step` with the shared voice engine's file interface on the worker
// thread; -1 (and a line) without one.
int WithVoiceEngineFile(SharedVoiceEngine* access, const std::function<int(webrtc::VoEFile*)>& step) {
  rtc::Thread* worker = access->WorkerThread();
  if (!worker) {
    RTC_LOG(LS_ERROR) << " AudioAccompaniment failed to get audio state internal!";
    return -1;
  }
  return worker->Invoke<int>(RTC_FROM_HERE, [access, &step] {
    webrtc::VoiceEngine* voice_engine = access->VoiceEngine();
    webrtc::VoEFile* file = voice_engine ? webrtc::VoEFile::GetInterface(voice_engine) : nullptr;
    if (!file) {
      RTC_LOG(LS_ERROR) << " AudioAccompaniment failed to get VoiceEngine!";
      return -1;
    }
    const int result = step(file);
    file->Release();
    return result;
  });
}

}  // namespace

AudioAccompaniment::AudioAccompaniment(SharedVoiceEngine* voice_engine)
    : voice_engine_(voice_engine) {
  RTC_LOG(LS_INFO) << "AudioAccompaniment::ctor";
}

AudioAccompaniment::~AudioAccompaniment() { RTC_LOG(LS_INFO) << "~AudioAccompaniment::~dtor"; }

int AudioAccompaniment::StartPlayingFileAsMicrophone(const std::string& path, bool loop,
                                                     bool mix_with_microphone, int format) {
  if (playing_ & 1) {
    RTC_LOG(LS_WARNING) << " already playing file as a input audio stream!";
    return -1;
  }
  if (!voice_engine_->WorkerThread()) {
    RTC_LOG(LS_ERROR) << " AudioAccompaniment failed to create VoiceEngine!";
    return -1;
  }
  const int result = WithVoiceEngineFile(voice_engine_, [&](webrtc::VoEFile* file) {
    // One file player serves the transmit mixer; the publish feed of the
    // external streams may hold it, and a start would then answer 0.
    if (file->IsPlayingFileAsMicrophone(-1) == 1) {
      RTC_LOG(LS_ERROR) << " AudioAccompaniment the microphone file player is taken";
      return -1;
    }
    return file->StartPlayingFileAsMicrophone(-1, path.c_str(), loop, mix_with_microphone,
                                              static_cast<webrtc::FileFormats>(format), 1.0f);
  });
  if (result != 0) {
    RTC_LOG(LS_ERROR) << " AudioAccompaniment failed to StartRecordingMicrophone VoEFile!";
    return -1;
  }
  playing_ |= 1;
  return 0;
}

int AudioAccompaniment::StopPlayingFileAsMicrophone() {
  if (!(playing_ & 1)) {
    RTC_LOG(LS_WARNING) << " none playing file as a input audio stream!";
    return -1;
  }
  const int result = WithVoiceEngineFile(
      voice_engine_, [](webrtc::VoEFile* file) { return file->StopPlayingFileAsMicrophone(-1); });
  if (result != 0) {
    RTC_LOG(LS_ERROR) << " AudioAccompaniment failed to StopRecordingMicrophone VoEFile!";
    return -1;
  }
  playing_ &= ~1;
  return 0;
}

int AudioAccompaniment::SetAudioVolume(unsigned volume) {
  if (volume > 100) return -1;
  if (!(playing_ & 1)) {
    RTC_LOG(LS_WARNING) << " none playing file as a input audio stream!";
    return -1;
  }
  const float scale = static_cast<float>(volume / 50.0);
  const int result = WithVoiceEngineFile(
      voice_engine_, [scale](webrtc::VoEFile* file) { return file->SetMicFileVolume(-1, scale); });
  if (result != 0) {
    RTC_LOG(LS_ERROR) << " AudioAccompaniment failed to SetAudioVolume VoEFile!";
    return -1;
  }
  return 0;
}
