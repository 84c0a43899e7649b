#include "ua/api/linux_api/linux_client_api/coreless_linux_engine.h"

#include "ua/api/linux_api/linux_client_api/linux_engine_event_listener.h"
#include "webrtc/rtc_base/logging.h"

namespace {

constexpr char kLogTag[] = "LinuxServer";
constexpr char kLogClass[] = "KivRtcLinuxEngine";

#define ENGINE_LOG(sev) RTC_LOG_TAG(sev, kLogTag, kLogClass)

int Refused(const char* operation) {
  ENGINE_LOG(LS_ERROR) << operation << "---no SDK core in this build, refused";
  return -1;
}

}  // namespace

CorelessLinuxEngine::CorelessLinuxEngine(LinuxEngineEventListener* listener,
                                         const std::string& /*global_config*/)
    : listener_(listener) {
  ENGINE_LOG(LS_INFO) << "KivRtcLinuxEngine::ctor, no SDK core: channel and media "
                         "operations are refused";
}

CorelessLinuxEngine::~CorelessLinuxEngine() { ENGINE_LOG(LS_INFO) << "unload engine"; }

int CorelessLinuxEngine::SetPublishAndRecordingMode(bool, bool) { return 0; }

int CorelessLinuxEngine::SetAudioOnly(bool) { return 0; }

int CorelessLinuxEngine::SetChannelProfile(int) { return Refused("SetChannelProfile"); }

int CorelessLinuxEngine::SetClientRole(int) { return Refused("SetClientRole"); }

void CorelessLinuxEngine::JoinChannel(const LinuxAuthInfo&, const std::string&,
                                      LinuxEngineCompletion completion, void* user) {
  ENGINE_LOG(LS_ERROR) << "JoinChannel---no SDK core in this build, join refused with "
                       << kNoSdkCore;
  if (completion) completion(user, kNoSdkCore);
}

int CorelessLinuxEngine::LeaveChannel() { return Refused("LeaveChannel"); }

int CorelessLinuxEngine::StartRecording() { return Refused("StartRecording"); }

int CorelessLinuxEngine::StopRecording() { return Refused("StopRecording"); }

int CorelessLinuxEngine::ApplyJoinConfig(const LinuxJoinConfig&) { return 0; }

void CorelessLinuxEngine::SetPublishConfig(const LinuxPublishConfig&) {}

void CorelessLinuxEngine::Publish(LinuxEngineCompletion completion, void* user) {
  // Never in a call: the publish fails at once.
  if (completion) completion(user, -1);
  if (listener_) listener_->OnPublishChangeNotify(-1, false);
  ENGINE_LOG(LS_ERROR) << "[API][End]publish, not in call";
}

void CorelessLinuxEngine::Unpublish() {}

int CorelessLinuxEngine::SetExternalVideoSource(bool, bool, int, int) {
  return Refused("SetExternalVideoSource");
}

int CorelessLinuxEngine::PushExternalVideoFrame(KivRTCVideoFrame*, int) {
  return Refused("PushExternalVideoFrame");
}

int CorelessLinuxEngine::SetExternalAudioSource(bool, unsigned, unsigned) {
  return Refused("SetExternalAudioSource");
}

int CorelessLinuxEngine::PushExternalAudioFrame(const void*, unsigned, uint64_t) {
  return Refused("PushExternalAudioFrame");
}

int CorelessLinuxEngine::SetExternalAudioVolume(int volume) {
  if (volume < 0 || volume > 100) return -1;
  external_volume_ = volume;
  return 0;
}

int CorelessLinuxEngine::GetExternalAudioVolume() { return external_volume_; }

int CorelessLinuxEngine::ConsumeExternalVideoFrame(int) {
  return Refused("ConsumeExternalVideoFrame");
}

int CorelessLinuxEngine::ConsumeExternalAudioFrame() {
  return Refused("ConsumeExternalAudioFrame");
}

int CorelessLinuxEngine::SetSubscribeVideoUids(const char* const*, int) { return 0; }

int CorelessLinuxEngine::SetSubscribeAudioUids(const char* const*, int) { return 0; }

int CorelessLinuxEngine::AddVideoWatermark(int, const std::string&,
                                           const LinuxWatermarkOptions&) {
  return Refused("AddVideoWatermark");
}

int CorelessLinuxEngine::AddVideoWatermark(int, int64_t, int, const LinuxWatermarkOptions&) {
  return Refused("AddVideoWatermark");
}

int CorelessLinuxEngine::ClearVideoWatermark(int) { return Refused("ClearVideoWatermark"); }

int CorelessLinuxEngine::MediaPlayerCreate(int) { return Refused("MediaPlayerCreate"); }

int CorelessLinuxEngine::MediaPlayerDestroy(int) { return Refused("MediaPlayerDestroy"); }

int CorelessLinuxEngine::MediaPlayerLoadResource(int, const std::string&) {
  return Refused("MediaPlayerLoadResource");
}

int CorelessLinuxEngine::MediaPlayerStart(int) { return Refused("MediaPlayerStart"); }

int CorelessLinuxEngine::MediaPlayerStop(int) { return Refused("MediaPlayerStop"); }

int CorelessLinuxEngine::MediaPlayerPause(int) { return Refused("MediaPlayerPause"); }

int CorelessLinuxEngine::MediaPlayerResume(int) { return Refused("MediaPlayerResume"); }

int CorelessLinuxEngine::MediaPlayerSeek(int, uint64_t) { return Refused("MediaPlayerSeek"); }

int CorelessLinuxEngine::MediaPlayerSetVideoSource(int, bool, int, int) {
  return Refused("MediaPlayerSetVideoSource");
}

int CorelessLinuxEngine::MediaPlayerEnableAudioSource(int, bool) {
  return Refused("MediaPlayerEnableAudioSource");
}

int CorelessLinuxEngine::MediaPlayerSetVolume(int, int) {
  return Refused("MediaPlayerSetVolume");
}

int CorelessLinuxEngine::SetAudioProfile(int) { return Refused("SetAudioProfile"); }
