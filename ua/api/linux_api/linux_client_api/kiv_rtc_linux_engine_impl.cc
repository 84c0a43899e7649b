#include "ua/api/linux_api/linux_client_api/kiv_rtc_linux_engine_impl.h"

#include <stdio.h>
#include <unistd.h>

#include <thread>

#include "ua/api/linux_api/linux_client_api/linux_engine_event_listener.h"
#include "ua/api/linux_api/linux_client_api/process_load_probes.h"
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/nexo_shm/mapped_shm_queue.h"
#include "ua/signal/nexo_agent/nexo_agent_bodies.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/logging.h"

#define ENGINE_LOG(sev) RTC_LOG_TAG(sev, "LinuxServer", "KivRtcLinuxEngine")

namespace {

// The SDK's answer to a publish when the stream is published already.
// The render-inner tap: the mixed playout.
constexpr int kRenderInnerAudioTap = 257;
// How long a publish waits for the result of a first publish in flight.
constexpr int kFirstPublishWaitMs = 500;

// The library refuses profiles outside the table by the count it shares.
static_assert(kAgentVideoProfileCount == kVideoProfileCount, "one video profile table");

}  // namespace

KivRtcLinuxEngineImpl::KivRtcLinuxEngineImpl(LinuxEngineEventListener* listener,
                                             const std::string& global_config)
    : _listener(listener),
      _global_config(global_config),
      // An undefined audio format would leave the tap type unset: the
      // render-inner tap is the one the engine registers, so it is the default.
      _recording_audio_type(kRenderInnerAudioTap) {
  Sdk();
}

KivRtcLinuxEngineImpl::~KivRtcLinuxEngineImpl() {
  ENGINE_LOG(LS_INFO) << "unload engine";
  // Media players: stopped before the SDK inputs they push into go.
  DestroyAllPlayers();
  KivSDKInterfaceImpl* sdk = nullptr;
  {
    rtc::MutexLock hold(&_sdk_mutex);
    while (_sdk_creating) _sdk_created.wait(_sdk_mutex);
    _destroying = true;
    sdk = _sdk;
  }
  StopRecordingTaps(sdk);
  _camera_delivery.Clear();
  _screen_delivery.Clear();
  if (sdk) {
    rtc::MutexLock hold(&_mutex);
    UnmapSourceQueues();
    _watermark_queue.reset();
    _camera_input = _screen_input = nullptr;
    _audio_input_manager = nullptr;
  }
  {
    rtc::MutexLock hold(&_sdk_mutex);
    _sdk = nullptr;
  }
  // The SDK core is destroyed on its looper, after the events queued there;
  // those take the engine mutex, so it must not be held while waiting.
  if (sdk) {
    ENGINE_LOG(LS_INFO) << "KivRTCSDKInterface::Destroy sdk ins";
    KivSDKInterfaceImpl::Destroy(sdk);
  }
  {
    rtc::MutexLock hold(&_mutex);
    _join_completions.clear();
    _publish_completions.clear();
  }
  _remote_users.Clear();
}

KivSDKInterfaceImpl* KivRtcLinuxEngineImpl::Sdk() {
  {
    rtc::MutexLock hold(&_sdk_mutex);
    while (_sdk_creating) _sdk_created.wait(_sdk_mutex);
    if (_sdk || _destroying) return _sdk;
    _sdk_creating = true;
  }
  // Made with no lock held: the SDK core starts its threads and waits for
  // them while it is made. A caller arriving meanwhile waits for the result.
  KivSDKInterfaceImpl::CreateOptions options;
  options.h5_compatible = KivRtcLinuxEngine::H5Mode() ? 1 : 0;
  options.async_fec_decode = 0;
  KivSDKInterfaceImpl* made = KivSDKInterfaceImpl::Create(this, _global_config, nullptr, &options);
  if (!made) ENGINE_LOG(LS_ERROR) << "KivSDKInterfaceImpl::Create failed";
  {
    rtc::MutexLock hold(&_sdk_mutex);
    _sdk = made;
    _sdk_creating = false;
  }
  _sdk_created.notify_all();
  return made;
}

KivSDKInterfaceImpl* KivRtcLinuxEngineImpl::sdk_for_testing() {
  rtc::MutexLock hold(&_sdk_mutex);
  return _sdk;
}

int KivRtcLinuxEngineImpl::SetPublishAndRecordingMode(bool auto_publish, bool recording) {
  rtc::MutexLock hold(&_mutex);
  _auto_publish = auto_publish;
  if (recording != _recording) {
    _remote_users.Relabel(recording);
    _recording = recording;
  }
  return 0;
}

int KivRtcLinuxEngineImpl::SetAudioOnly(bool audio_only) {
  rtc::MutexLock hold(&_mutex);
  _audio_only = audio_only;
  return 0;
}

int KivRtcLinuxEngineImpl::SetChannelProfile(int profile) {
  KivSDKInterfaceImpl* sdk = Sdk();
  return sdk ? sdk->SetChannelProfile(profile) : -1;
}

int KivRtcLinuxEngineImpl::SetClientRole(int role) {
  KivSDKInterfaceImpl* sdk = Sdk();
  return sdk ? sdk->SetClientRole(role) : -1;
}

void KivRtcLinuxEngineImpl::JoinChannel(const LinuxAuthInfo& auth,
                                        const std::string& display_name,
                                        LinuxEngineCompletion completion, void* user) {
  KivSDKInterfaceImpl* sdk = Sdk();
  if (!sdk) {
    if (completion) completion(user, -1);
    return;
  }
  bool recording;
  {
    rtc::MutexLock hold(&_mutex);
    recording = _recording;
    // A leave unmapped the queues of the sources it kept; the library may
    // have enabled them again meanwhile (while this side still refused
    // settings as leaving), so they are mapped for the new participation.
    MapKeptSourceQueues();
    _in_call = true;
    _auth_info = auth;
  }
  if (recording) StartRecordingTaps(sdk);
  JoinRequestInfo request;
  request.channel = auth.channel;
  request.user_id = auth.user_id;
  request.appid = auth.app_id;
  request.nonce = auth.nonce;
  request.token = auth.token;
  request.gslb = auth.gslb;
  request.agent = auth.agent;
  request.timestamp = static_cast<int64_t>(auth.timestamp);
  // The completion is queued before the SDK can answer on its looper.
  {
    rtc::MutexLock hold(&_mutex);
    _join_completions.emplace_back(completion, user);
  }
  const int result = sdk->JoinRoom(request, display_name);
  if (result == 0) return;
  {
    rtc::MutexLock hold(&_mutex);
    _in_call = false;
    if (!_join_completions.empty()) _join_completions.pop_back();
  }
  if (completion) completion(user, result);
}

void KivRtcLinuxEngineImpl::UnmapSourceQueues() {
  _camera_queue.reset();
  _screen_queue.reset();
  _pcm_queue.reset();
}

void KivRtcLinuxEngineImpl::MapKeptSourceQueues() {
  const int pid = getpid();
  if (_camera_input && !_camera_queue) {
    _camera_queue = MappedShmQueue::MapForReading(ShmQueueKind::kCamera, pid);
  }
  if (_screen_input && !_screen_queue) {
    _screen_queue = MappedShmQueue::MapForReading(ShmQueueKind::kScreen, pid);
  }
  if (_audio_input_manager && !_pcm_queue) {
    _pcm_queue = MappedShmQueue::MapForReading(ShmQueueKind::kPcm, pid);
  }
}

int KivRtcLinuxEngineImpl::LeaveChannel() {
  KivSDKInterfaceImpl* sdk = Sdk();
  StopRecordingTaps(sdk);
  {
    rtc::MutexLock hold(&_mutex);
    UnmapSourceQueues();
  }
  // Without the engine mutex: the leave waits for the SDK core's signalling.
  const int result = sdk ? sdk->LeaveChannel(1000) : -1;
  _in_call = false;
  // The leave ends every subscription: a publisher announced after the next
  // join is subscribed anew (a kept record would only be resubscribed, which
  // the SDK core refuses for a stream it no longer has).
  _remote_users.Clear();
  // A publish result still awaited is dropped by the leaving SDK core: the
  // next publish must not wait for it.
  MarkPublishPending(false);
  return result;
}

int KivRtcLinuxEngineImpl::ApplyJoinConfig(const LinuxJoinConfig& config) {
  int channel_profile, client_role;
  {
    rtc::MutexLock hold(&_mutex);
    if (config.video_format == 0) {
      // Remote video then reaches the tap as H.264 access units.
      webrtc::KivGlobalConfig::EnableFake264Decoder(true);
      ENGINE_LOG(LS_INFO) << "KivGlobalConfig EnableFake264Decoder is true";
    }
    if (config.audio_format == 0) _recording_audio_type = kRenderInnerAudioTap;
    _audio_only = config.audio_only;
    _auto_publish = config.publish_mode == 0;
    _recording = config.recording_mode == 0;
    _camera_profile = config.camera_profile;
    _screen_profile = config.screen_profile;
    _pub_camera_track = config.pub_camera_track;
    _pub_screen_track = config.pub_screen_track;
    _pub_audio = config.pub_audio;
    _dual_stream = config.dual_stream;
    _channel_profile = channel_profile = config.channel_profile;
    _client_role = client_role = config.client_role;
  }
  SetChannelProfile(channel_profile);
  SetClientRole(client_role);
  return 0;
}

void KivRtcLinuxEngineImpl::SetPublishConfig(const LinuxPublishConfig& config) {
  rtc::MutexLock hold(&_mutex);
  _camera_profile = config.camera_profile;
  _screen_profile = config.screen_profile;
  _pub_camera_track = config.pub_camera_track;
  _pub_screen_track = config.pub_screen_track;
  _pub_audio = config.pub_audio;
  _dual_stream = config.dual_stream;
}

SdkPublishConfig KivRtcLinuxEngineImpl::MakePublishConfig(bool audio_only_rule) const {
  const bool no_video = audio_only_rule && _audio_only;
  SdkPublishConfig config;
  config.camera_large = _pub_camera_track && !no_video;
  config.camera_small = config.camera_large && _dual_stream;
  config.screen_share = _pub_screen_track && !no_video;
  config.camera_super = false;
  config.video_profiles[SdkPublishConfig::kLargeProfile] = _camera_profile;
  config.video_profiles[SdkPublishConfig::kSmallProfile] = 0;
  config.video_profiles[SdkPublishConfig::kScreenProfile] = _screen_profile;
  config.audio = _pub_audio;
  return config;
}

void KivRtcLinuxEngineImpl::ReportPublishChange(int code, bool published) {
  if (_listener) {
    ENGINE_LOG(LS_INFO) << "[API][Callback]onPublishResult: " << code;
    _listener->OnPublishChangeNotify(code, published);
    ENGINE_LOG(LS_INFO) << "[API][End][Callback]onPublishResult";
  } else {
    ENGINE_LOG(LS_INFO) << "[Unrealized][Callback]onPublishResult: " << code;
    ENGINE_LOG(LS_INFO) << "[Unrealized][End][Callback]onPublishResult";
  }
}

void KivRtcLinuxEngineImpl::Publish(LinuxEngineCompletion completion, void* user) {
  ENGINE_LOG(LS_INFO) << "[API] publish";
  KivSDKInterfaceImpl* sdk = Sdk();
  if (!_in_call || !sdk) {
    if (completion) completion(user, -1);
    ReportPublishChange(-1, false);
    ENGINE_LOG(LS_ERROR) << "[API][End]publish, not in call";
    return;
  }
  // A first publish still in flight: give its result a moment (500 ms at
  // most), woken as soon as it comes.
  if (_publish_pending) _publish_settled.Wait(kFirstPublishWaitMs);
  bool published;
  SdkPublishConfig config;
  {
    rtc::MutexLock hold(&_mutex);
    published = Published();
    config = MakePublishConfig(true);
    // The SDK core reports a refused start as a publish result too: answering
    // it here as well would send the library two outcomes for one publish and
    // let the second take the completion of the next one. The completion
    // therefore always waits for the result the SDK delivers, and is queued
    // before the SDK can deliver it on its looper.
    _publish_completions.emplace_back(completion, user);
  }
  // The SDK core is called without the engine mutex: its stream operations
  // may wait for its signalling thread.
  int result = 0;
  const bool something = config.camera_large || config.screen_share || config.audio;
  if (!something) {
    result = sdk->Unpublish();
  } else if (published) {
    result = sdk->Republish(config);
  } else {
    // Raised before the call: the result may come before it returns.
    MarkPublishPending(true);
    result = sdk->Publish(config);
    if (result != 0) MarkPublishPending(false);
  }
  if (!published && result == SDK_RESULT_PUBLISHED_ALREADY) {
    ENGINE_LOG(LS_ERROR) << "publish already, try repub again";
    result = sdk->Republish(config);
  }
  const bool accepted = result == 0 || result == SDK_RESULT_PARKED;
  ENGINE_LOG(LS_INFO) << "publish result: " << accepted;
  ENGINE_LOG(LS_INFO) << "[API][End]publish";
}

void KivRtcLinuxEngineImpl::Unpublish() {
  KivSDKInterfaceImpl* sdk = Sdk();
  {
    rtc::MutexLock hold(&_mutex);
    if (!_in_call || !Published() || !sdk) return;
  }
  const int result = sdk->Unpublish();
  ENGINE_LOG(LS_INFO) << "unpublish ret : " << result;
}

void KivRtcLinuxEngineImpl::MarkPublishPending(bool pending) {
  // The event is reset before the flag is raised, so that a waiter that sees
  // the flag never finds the event of an earlier result still set.
  if (pending) _publish_settled.Reset();
  _publish_pending = pending;
  if (!pending) _publish_settled.Set();
}

bool KivRtcLinuxEngineImpl::PopCompletion(std::deque<Completion>* fifo, Completion* out) {
  rtc::MutexLock hold(&_mutex);
  if (fifo->empty()) return false;
  *out = fifo->front();
  fifo->pop_front();
  return true;
}

void KivRtcLinuxEngineImpl::HandlePublishResult(int code, const std::string& call_id) {
  {
    rtc::MutexLock hold(&_mutex);
    // A result of any kind ends the first publish's wait.
    MarkPublishPending(false);
    if (code == 0) {
      _local_call_id = call_id;
    } else if (code != SDK_RESULT_PUBLISHED_ALREADY) {
      _local_call_id.clear();
    }
  }
  // Media players: a new publication takes their bitrate caps.
  if (code == 0) UpdatePlayersBitrate();
  Completion completion;
  if (PopCompletion(&_publish_completions, &completion) && completion.first) {
    completion.first(completion.second, code);
  }
}

int KivRtcLinuxEngineImpl::UpdateBitrateInfo(int max_bitrate, int frame_rate, int source_type) {
  ENGINE_LOG(LS_INFO) << "UpdateBitrateInfo" << " sourceType: " << source_type;
  if (source_type > 1 || source_type < 0) {
    ENGINE_LOG(LS_ERROR) << "UpdateBitrateInfo invaild param";
    return -1;
  }
  KivSDKInterfaceImpl* sdk = Sdk();
  bool has_input;
  {
    rtc::MutexLock hold(&_mutex);
    has_input = (source_type == 1 ? _screen_input : _camera_input) != nullptr;
  }
  printf("UpdateBitrateInfo::Start  maxBitrate=%d, source=%d\n", max_bitrate, source_type);
  // Without the engine mutex: the SDK core waits for its provider thread.
  int result = -1;
  if (sdk && source_type == 1 && has_input) {
    result = sdk->UpdateBitrateInfo(2, max_bitrate, frame_rate);
  } else if (sdk && source_type == 0 && has_input) {
    result = sdk->UpdateBitrateInfo(0, max_bitrate, frame_rate);
  }
  printf("UpdateBitrateInfo::Stop   ret=%d\n", result);
  return result;
}

void KivRtcLinuxEngineImpl::ApplyAudioProfile(int channels) {
  int profile = -1;
  {
    rtc::MutexLock hold(&_mutex);
    if (_audio_type == 2) {
      profile = 17;
    } else if (_audio_type == 1) {
      profile = 1;
    } else if (_audio_type == 0) {
      profile = channels == 1 ? 1 : 17;
    }
  }
  // Without the engine mutex: the SDK core applies it on its worker thread
  // and waits.
  KivSDKInterfaceImpl* sdk = Sdk();
  if (profile >= 0 && sdk) sdk->SetAudioProfile(profile, 0);
}

int KivRtcLinuxEngineImpl::SetAudioProfile(int audio_type) {
  int channels;
  {
    rtc::MutexLock hold(&_mutex);
    _audio_type = audio_type;
    channels = _audio_channels;
    ENGINE_LOG(LS_INFO) << "set audio profile public _audio_type : " << _audio_type
                        << ", _audio_channels " << _audio_channels;
  }
  ApplyAudioProfile(channels);
  return 0;
}

// ---- Recording: remote publishers and the taps ----

void KivRtcLinuxEngineImpl::RunBackgroundPlayout(KivSDKInterfaceImpl* sdk, bool enable) {
  std::thread worker([sdk, enable] { sdk->EnableBackGroundPlayout(enable); });
  worker.join();
}

void KivRtcLinuxEngineImpl::StartRecordingTaps(KivSDKInterfaceImpl* sdk) {
  if (!sdk) return;
  const AudioDataConfig config{16000, 1, 16};
  int type;
  {
    rtc::MutexLock hold(&_mutex);
    _recording_audio_config = config;
    type = _recording_audio_type;
  }
  sdk->RegistVideoDataObserver(this);
  sdk->SetAudioConfig(type, config);
  sdk->RegistAudioObserver(kRenderInnerAudioTap, this);
  RunBackgroundPlayout(sdk, true);
}

void KivRtcLinuxEngineImpl::StopRecordingTaps(KivSDKInterfaceImpl* sdk) {
  if (!sdk) return;
  int type;
  {
    rtc::MutexLock hold(&_mutex);
    type = _recording_audio_type;
  }
  sdk->RegistVideoDataObserver(nullptr);
  RunBackgroundPlayout(sdk, false);
  sdk->UnRegistAudioObserver(type);
}

int KivRtcLinuxEngineImpl::StartRecording() {
  KivSDKInterfaceImpl* sdk = Sdk();
  {
    rtc::MutexLock hold(&_mutex);
    if (_recording) return 0;
    _recording = true;
  }
  StartRecordingTaps(sdk);
  for (const std::string& user_id : _remote_users.UserIds()) SubscribeRemote(user_id);
  return 0;
}

int KivRtcLinuxEngineImpl::StopRecording() {
  KivSDKInterfaceImpl* sdk = Sdk();
  StopRecordingTaps(sdk);
  if (sdk) {
    for (const std::string& call_id : _remote_users.CallIds()) sdk->Unsubscribe(call_id);
  }
  rtc::MutexLock hold(&_mutex);
  _recording = false;
  return 0;
}

void KivRtcLinuxEngineImpl::SubscribeRemote(const std::string& user_id) {
  if (user_id.empty()) return;
  RemotePublisher record;
  if (!_remote_users.FindByUserId(user_id, &record) || record.callId.empty()) return;
  KivSDKInterfaceImpl* sdk = Sdk();
  if (!sdk) return;
  SdkSubscribeConfig config;
  config.stream_label = record.streamLabel;
  config.audio_label = record.audioTrackLabel;
  config.options[0] = 7;
  bool audio_only;
  {
    rtc::MutexLock hold(&_mutex);
    audio_only = _audio_only;
  }
  if (!audio_only) {
    if (!record.wantCameraLarge.empty() || !record.wantCameraSmall.empty()) {
      if (!record.preferLarge && record.hasCameraSmall) {
        config.camera_small_label = record.cameraSmallLabel;
      } else if (record.hasCameraLarge) {
        config.camera_large_label = record.cameraLargeLabel;
      } else if (record.hasCameraSmall) {
        config.camera_small_label = record.cameraSmallLabel;
      }
    }
    if (!record.wantScreen.empty() && record.hasScreen) {
      config.screen_share_label = record.screenLabel;
    }
  }
  if (config.audio_label.empty() && config.camera_large_label.empty() &&
      config.camera_small_label.empty() && config.screen_share_label.empty()) {
    sdk->Unsubscribe(record.callId);
    return;
  }
  if (record.subscribed) {
    sdk->Resubscribe(record.callId, config);
    return;
  }
  sdk->Subscribe(record.callId, config);
  const bool marked = _remote_users.MarkSubscribed(user_id);
  ENGINE_LOG(LS_INFO) << "set remote publisher state of first subscribing, ret is " << marked;
}

void KivRtcLinuxEngineImpl::OnAudioData(int /*type*/, const int16_t* samples,
                                        int64_t samples_per_channel, int64_t bytes_per_sample,
                                        int64_t channels, int64_t sample_rate,
                                        int32_t /*extra*/) {
  if (!_listener) return;
  _listener->OnAudioDataReceived(samples, static_cast<int>(samples_per_channel),
                                 static_cast<int>(bytes_per_sample), static_cast<int>(channels),
                                 static_cast<int>(sample_rate));
}

// A frame's bytes when the sample carries them, else the eight bytes of its
// handle (a handle frame's length counts what the handle stands for, not
// bytes to read here).
void KivRtcLinuxEngineImpl::OnVideoData(const std::string& call_id, int track,
                                        const VideoFrameSample& sample) {
  const std::string user_id = _remote_users.UserIdOfCall(call_id);
  if (user_id.empty() || !_listener) return;
  if (sample.data)
    _listener->OnVideoDataReceived(user_id, track, sample.data,
                                   static_cast<int>(sample.data_length));
  else
    _listener->OnVideoDataReceived(user_id, track, &sample.handle,
                                   static_cast<int>(sizeof(sample.handle)));
}

int KivRtcLinuxEngineImpl::SetSubscribeVideoUids(const char* const*, int) { return 0; }
int KivRtcLinuxEngineImpl::SetSubscribeAudioUids(const char* const*, int) { return 0; }
