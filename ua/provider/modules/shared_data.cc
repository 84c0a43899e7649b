#include "ua/provider/modules/shared_data.h"

#include <signal.h>

#include "ua/provider/modules/audio_device_monitor.h"
#include "ua/provider/modules/audio_output_stream_impl.h"
#include "ua/provider/modules/external_video_factories.h"
#include "ua/provider/modules/provider_result_codes.h"
#include "ua/provider/modules/routine_thread_holder.h"
#include "ua/provider/modules/shared_voice_engine.h"
#include "ua/provider/modules/voice_engine_background_audio.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/audio/audio_state.h"
#include "webrtc/modules/audio_device/audio_config.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/platform_thread_types.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/socketserver.h"
#include "webrtc/rtc_base/thread.h"

namespace {

SharedData::FactoryCreator& FactoryCreatorSlot() {
  static SharedData::FactoryCreator creator;
  return creator;
}

std::unique_ptr<rtc::Thread> StartThread(const char* name) {
  std::unique_ptr<rtc::Thread> thread(
      new rtc::Thread(rtc::SocketServer::CreateDefault()));
  thread->SetName(name, nullptr);
  RTC_CHECK(thread->Start());
  return thread;
}

// The profile applied when the SDK core has none, and again at every audio
// profile change.
const webrtc::AudioConfig& DefaultAudioConfig() {
  static const webrtc::AudioConfig profile = [] {
    webrtc::AudioConfig defaults;
    webrtc::SetDefaultAudioConfig(&defaults);
    return defaults;
  }();
  return profile;
}

rtc::PlatformThreadId ThreadId(rtc::Thread* thread) {
  return thread->Invoke<rtc::PlatformThreadId>(
      RTC_FROM_HERE, [] { return rtc::CurrentThreadId(); });
}

}  // namespace

SharedData* SharedData::Instance() {
  // Never destroyed: threads must not be torn down by static destruction.
  static SharedData* instance = new SharedData();
  return instance;
}

SharedData::~SharedData() {
  Uninit();
}

void SharedData::SetFactoryCreatorForTesting(FactoryCreator creator) {
  FactoryCreatorSlot() = std::move(creator);
}

rtc::GuardedThread* SharedData::GetSignalingThread() const {
  return factory_ ? signaling_thread_.get() : nullptr;
}

rtc::Thread* SharedData::GetWorkerThread() const {
  RTC_DCHECK(factory_);
  return worker_thread_.get();
}

std::shared_ptr<audioOutputStreamImpl> SharedData::GetAudioOutputStream() {
  rtc::MutexLock hold(&audio_output_stream_mutex_);
  if (!audio_output_stream_)
    audio_output_stream_ = std::make_shared<audioOutputStreamImpl>(ProviderSharedVoiceEngine());
  return audio_output_stream_;
}

ExternalCodecConfig::ExternalCodecConfig() = default;
ExternalCodecConfig::~ExternalCodecConfig() = default;

int SharedData::Init(const webrtc::AudioConfig* audio_config,
                     ExternalCodecConfig* codec_config,
                     const GlobalConfigRecord* global_config) {
  if (!BeginStateChange(State::kRunning))
    return 0;
  // The profile comes first: the global configuration chooses the scene by
  // whether it put software 3A in force.
  webrtc::ApplyAudioConfig(audio_config ? *audio_config : DefaultAudioConfig());
  webrtc::KivGlobalConfig::SetConfig(global_config);
  const int result = StartThreadsAndFactory(TakeExternalVideoFactories(codec_config));
  EndStateChange(result == 0 ? State::kRunning : State::kStopped);
  return result;
}

// Threads are started and waited for with no lock held: a concurrent Init or
// Uninit waits in BeginStateChange until this one has settled the state.
int SharedData::StartThreadsAndFactory(ExternalVideoFactories video_factories) {
  signaling_thread_.reset(new rtc::GuardedThread());
  signaling_thread_->SetName("SignalingThread", nullptr);
  RTC_CHECK(signaling_thread_->Start());
  signaling_thread_->PostTask(RTC_FROM_HERE, [this] {
    if (!routine_thread_)
      routine_thread_.reset(new RoutineThreadHolder("RoutineThread"));
  });

  RTC_LOG_TAG(LS_INFO, "PAAS_DM", "SharedData_Init") << "SharedData init";

  worker_thread_ = StartThread("WorkerThread");
  network_thread_ = StartThread("NetworkThread");
  network_thread_->PostTask(RTC_FROM_HERE, [] { signal(SIGPIPE, SIG_IGN); });
  StartAudioDevice();

  const FactoryCreator& creator = FactoryCreatorSlot();
  factory_ = creator ? creator(network_thread_.get(), worker_thread_.get(),
                               signaling_thread_.get())
                     : CreateProviderPeerConnectionFactory(
                           network_thread_.get(), worker_thread_.get(),
                           signaling_thread_.get(),
                           audio_device_ctl_->CreateAudioDeviceModule().get(), nullptr, nullptr,
                           std::move(video_factories.encoder), std::move(video_factories.decoder));
  if (!factory_) {
    RTC_LOG(LS_WARNING) << "create peer connection factory failed";
    // The routine thread holder may have been made already.
    signaling_thread_->Invoke<void>(RTC_FROM_HERE, [this] {
      routine_thread_.reset();
      StopAudioDevice();
    });
    network_thread_->Stop();
    worker_thread_->Stop();
    signaling_thread_->Stop();
    network_thread_.reset();
    worker_thread_.reset();
    signaling_thread_.reset();
    return kFactoryFailure;
  }

  // A blocking invoke runs before the posted messages, so it may overtake the
  // holder's creation task: it makes the holder itself when it comes first.
  rtc::PlatformThreadId routine_id =
      signaling_thread_->Invoke<rtc::PlatformThreadId>(RTC_FROM_HERE, [this] {
        if (!routine_thread_)
          routine_thread_.reset(new RoutineThreadHolder("RoutineThread"));
        return ThreadId(routine_thread_->GetThread());
      });
  RTC_LOG(LS_INFO) << "thread name:id map, SignalingThread:"
                   << ThreadId(signaling_thread_.get())
                   << ", WorkerThread:" << ThreadId(worker_thread_.get())
                   << ", NetworkThread:" << ThreadId(network_thread_.get())
                   << ", RoutineThread:" << routine_id;
  return 0;
}

int SharedData::Uninit() {
  if (!BeginStateChange(State::kStopped))
    return 0;
  signaling_thread_->Invoke<void>(RTC_FROM_HERE, [this] {
    RTC_LOG(LS_INFO) << "SharedData uninit";
    if (routine_thread_) {
      routine_thread_->ClearPending();
      routine_thread_.reset();
    }
    // Closed while the media engine and the WorkerThread still run.
    GetAudioOutputStream()->close();
    factory_ = nullptr;
    StopAudioDevice();
  });
  network_thread_->Stop();
  worker_thread_->Stop();
  signaling_thread_->Stop();
  network_thread_.reset();
  worker_thread_.reset();
  signaling_thread_.reset();
  EndStateChange(State::kStopped);
  return 0;
}

webrtc::AudioTransportProxy* SharedData::GetAudioTransportProxy() const {
  cricket::WebRtcVoiceEngine* engine = GetVoiceEngine();
  rtc::scoped_refptr<webrtc::AudioState> state = engine ? engine->GetAudioState() : nullptr;
  auto* audio_state = dynamic_cast<webrtc::internal::AudioState*>(state.get());
  return audio_state ? audio_state->audio_transport_proxy() : nullptr;
}

void SharedData::StartAudioDevice() {
  // Made once: it asks for the voice engine of the moment, and a control
  // that outlives an Uninit may still call it.
  if (!background_audio_) {
    background_audio_.reset(new VoiceEngineBackgroundAudio(
        [] { return SharedData::Instance()->GetVoiceEngineBase(); },
        [] { return SharedData::Instance()->GetAudioTransportProxy(); }));
  }
  audio_device_ctl_ = new rtc::RefCountedObject<AudioDeviceCtl>(
      worker_thread_.get(), nullptr, [] { return SharedData::Instance()->GetPeerConnectionFactory(); },
      [this]() -> BackgroundAudioEngine* {
        return background_audio_->available() ? background_audio_.get() : nullptr;
      });
  rtc::scoped_refptr<webrtc::AudioDeviceModuleImpl> module =
      audio_device_ctl_->CreateAudioDeviceModule();
  AudioDeviceMonitor::GetInstance()->startMonitor(module.get(), worker_thread_.get());
}

// The monitor lets go of the module before the control releases it (on the
// WorkerThread, which still runs).
void SharedData::StopAudioDevice() {
  AudioDeviceMonitor::GetInstance()->closeMonitor();
  AudioDeviceMonitor::DestroyInstance();
  audio_device_ctl_ = nullptr;
}

bool SharedData::BeginStateChange(State target) {
  rtc::MutexLock lock(&state_mutex_);
  while (state_ == State::kChanging)
    state_changed_.wait(state_mutex_);
  if (state_ == target)
    return false;
  state_ = State::kChanging;
  return true;
}

void SharedData::EndStateChange(State reached) {
  {
    rtc::MutexLock lock(&state_mutex_);
    state_ = reached;
  }
  state_changed_.notify_all();
}

void SharedData::AuidoConfiguration(int engine_mode, int scene_mode) {
  webrtc::KivGlobalConfig::SetSceneMode(scene_mode);
  webrtc::KivGlobalConfig::SetEngineMode(engine_mode);
  RTC_LOG(LS_INFO) << "[audio]::SharedData::AuidoConfiguration --- engine mode = "
                   << engine_mode << ", scene mode = " << scene_mode;
  const int scene = webrtc::KivGlobalConfig::GetSceneMode();
  webrtc::KivGlobalConfig::SetSoftware3AState(scene == 768 || scene == 512);
  // The global configuration is not passed again with these modes: its other
  // settings would be defaults, and they would replace the application's own
  // aec/ans/agc choice, which holds for the process.
  webrtc::ApplyAudioConfig(DefaultAudioConfig());
}
