// The SDK core's audio device selection, the making of its device test and
// its audio file and media recordings.

#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/modules/sdk_impl_audio.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/modules/sdk_media_device_test_streams.h"
#include "ua/provider/modules/audio_device_ctl_access.h"

// Must run before the device, media recording and StopRecordingOnLeave methods below, which use
// these parts without a null check. The order inside matters too: the audio settings are given a
// raw pointer to the capture selection, so that has to exist first, and media_provider_ is read
// here once, so a provider set later would not reach them.
void KivSDKInterfaceImpl::CreateAudioDeviceParts() {
  capture_devices_ = std::make_unique<SdkAudioDeviceSelection>(
      SdkAudioDeviceSelection::kCapture, [] { return GetAudioDeviceCtl(); },
      [this] { return stream_operations_ && publish_started(); });
  playout_devices_ = std::make_unique<SdkAudioDeviceSelection>(
      SdkAudioDeviceSelection::kPlayout, [] { return GetAudioDeviceCtl(); },
      [this] { return stream_operations_ && subscribe_started(); });
  media_recorder_ = std::make_unique<SdkImplMediaRecorder>(
      event_proxy(), [this] { return state() == SDK_STATE_JOINED; });
  audio_settings_ = std::make_unique<SdkAudioSettings>(
      media_provider_.get(),
      [this](MediaDeviceTestObserver* observer) -> std::unique_ptr<MediaDeviceTestImpl> {
        std::unique_ptr<MediaDeviceTestStreams> streams = CreateDeviceTestStreams();
        // Null travels back through SdkAudioSettings::DeviceTest, and EnableEarBack then answers
        // -1.
        if (!streams) return nullptr;
        // The test owns its streams but gets plain pointers to both selections, which must stay
        // alive while it uses them.
        return std::make_unique<MediaDeviceTestImpl>(observer, std::move(streams),
                                                     capture_devices_.get(),
                                                     playout_devices_.get(),
                                                     [this] { DestroyMediaTest(); });
      },
      capture_devices_.get());
}

std::vector<AudioDeviceEntry> KivSDKInterfaceImpl::EnumerateAudioCaptureDevices() {
  return capture_devices_->Enumerate();
}

std::vector<AudioDeviceEntry> KivSDKInterfaceImpl::EnumerateAudioRenderDevices() {
  return playout_devices_->Enumerate();
}

int KivSDKInterfaceImpl::SetAudioCaptureDeviceByName(const std::string& name, bool force) {
  return capture_devices_->SetByName(name, force);
}

int KivSDKInterfaceImpl::SetAudioCaptureDeviceById(const std::string& id) {
  return capture_devices_->SetById(id);
}

int KivSDKInterfaceImpl::SetAudioRenderDeviceByName(const std::string& name, bool force) {
  return playout_devices_->SetByName(name, force);
}

int KivSDKInterfaceImpl::SetAudioRenderDeviceById(const std::string& id) {
  return playout_devices_->SetById(id);
}

std::string KivSDKInterfaceImpl::GetCurrentAudioCaptureName() {
  return capture_devices_->CurrentName();
}

std::string KivSDKInterfaceImpl::GetCurrentAudioCaptureId() { return capture_devices_->CurrentId(); }

std::string KivSDKInterfaceImpl::GetCurrentAudioRenderName() {
  return playout_devices_->CurrentName();
}

std::string KivSDKInterfaceImpl::GetCurrentAudioRenderId() { return playout_devices_->CurrentId(); }

int KivSDKInterfaceImpl::GetCurrentAudioCaptureIndex() { return capture_devices_->CurrentIndex(); }

int KivSDKInterfaceImpl::GetCurrentAudioRenderIndex() { return playout_devices_->CurrentIndex(); }

// Audio file recording belongs to audio_mixing_, which CreateAudioDeviceParts does not make. It is
// separate from the media recorder behind StartRecord, so each has to be stopped by its own call.
int KivSDKInterfaceImpl::StartAudioRecording(const char* path, int sample_rate, int quality) {
  return audio_mixing_->StartAudioRecording(path, sample_rate, quality);
}

int KivSDKInterfaceImpl::StopAudioRecording() { return audio_mixing_->StopAudioRecording(); }

int KivSDKInterfaceImpl::StartRecord(int type, int format, const char* path,
                                     const SdkRecordAudioConfig* audio,
                                     const SdkRecordVideoConfig* video, uint8_t flag) {
  return media_recorder_->StartRecord(type, format, path, audio, video, flag);
}

void KivSDKInterfaceImpl::StopRecord() { media_recorder_->StopRecord(); }

int KivSDKInterfaceImpl::OnMediaRecordEvent(int event, int64_t value) {
  return media_recorder_->OnMediaRecordEvent(event, value);
}

// Does nothing unless the media recorder is recording, so a leave without a recording makes no
// StopRecord call. A recording begun with StartAudioRecording is not touched here.
void KivSDKInterfaceImpl::StopRecordingOnLeave() {
  if (media_recorder_->recording()) media_recorder_->StopRecord();
}
