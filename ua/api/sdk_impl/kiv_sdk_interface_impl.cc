/*
 * Builds, wires and tears down the one SDK core a process may have. Creation claims the singleton
 * slot, then runs the constructor, which loads the stored configuration, makes the media provider
 * from it, and builds the stream, report, statistics and join parts, handing later ones raw
 * pointers to earlier ones. That makes the construction order binding, and the destructor takes
 * the parts down in an order of its own for the same reason. The core is deleted on its own
 * looper, and a caller of Destroy on another thread waits for that. sdk_mutex covers the singleton
 * state, and settings_mutex the settings that the constructor reads.
 */
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"

#include <curl/curl.h>
#include <stdlib.h>
#include <time.h>

#include <condition_variable>
#include <sstream>

#include "ua/api/avconf/conf_parsers.h"
#include "ua/api/avconf/conf_text_utils.h"
#include "ua/api/log_impl/log_serialize/log_uploader.h"
#include "ua/api/ntp_impl/server_ntp_time_impl.h"
#include "ua/api/sdk_impl/default_storage.h"
#include "ua/api/sdk_impl/modules/network_quality.h"
#include "ua/api/sdk_impl/modules/sdk_impl_audio.h"
#include "ua/api/sdk_impl/modules/sdk_impl_audio_device.h"
#include "ua/api/sdk_impl/modules/sdk_status.h"
#include "ua/api/sdk_impl/network_warning_forwarder.h"
#include "ua/api/sdk_impl/provider_event_listener_impl.h"
#include "ua/api/sdk_impl/provider_message_listener_impl.h"
#include "ua/provider/modules/audio_device_ctl_access.h"
#include "ua/provider/modules/shared_data.h"
#include "ua/api/sdk_impl/sdk_event_proxy.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/sdk_looper.h"
#include "ua/api/sdk_impl/sdk_statistics_services.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"
#include "ua/api/sdk_impl/server_feature_switches.h"
#include "ua/base/http_utils.h"
#include "ua/video_process/video_process_container.h"
#include "webrtc/api/h5_compatible_flags.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/messagedigest.h"
#include "webrtc/rtc_base/opensslstartup.h"
#include "webrtc/rtc_base/status_store.h"
#include "webrtc/rtc_base/timeutils.h"

using webrtc::KivGlobalConfig;

namespace {

// More than a label: LoadStoredConfiguration compares it with a configured version to decide on a
// feature, so its dotted form matters.
const char kSdkVersion[] = "1.18.16.2107141";

rtc::Mutex sdk_mutex;
// Stays null while the constructor runs; sdk_creating covers that stretch.
KivSDKInterfaceImpl* g_sdk_interface RTC_GUARDED_BY(sdk_mutex) = nullptr;
// An SDK core is being constructed (with no lock held); it counts as existing.
bool sdk_creating RTC_GUARDED_BY(sdk_mutex) = false;
// Set by the first successful curl_global_init, so later creations in the process skip that step.
// Destroy leaves it set.
bool http_library_ready RTC_GUARDED_BY(sdk_mutex) = false;
bool fail_http_init_for_testing RTC_GUARDED_BY(sdk_mutex) = false;
// Destroy runs this between posting the deletion and waiting for it, with sdk_mutex held.
std::function<void()> destroy_wait_hook_for_testing RTC_GUARDED_BY(sdk_mutex);

// Kept apart from sdk_mutex; the code here does not hold both at once.
rtc::Mutex settings_mutex;
std::string log_root_path RTC_GUARDED_BY(settings_mutex);
SdkMediaProviderFactory provider_factory RTC_GUARDED_BY(settings_mutex) = nullptr;

}  // namespace

// The factory is read once per core, in CreateProvider, so a change affects only cores constructed
// afterwards. Null leaves a new core without a provider.
void SetSdkMediaProviderFactory(SdkMediaProviderFactory factory) {
  rtc::MutexLock hold(&settings_mutex);
  provider_factory = factory;
}

SdkMediaProviderFactory GetSdkMediaProviderFactory() {
  rtc::MutexLock hold(&settings_mutex);
  return provider_factory;
}

// Used only when the core gets no storage from its creator: the default storage is then rooted
// here. It has to be set before the stored configuration is loaded, as a later change does not
// move a storage already made.
void KivSDKInterfaceImpl::SetLogRootPath(const std::string& path) {
  rtc::MutexLock hold(&settings_mutex);
  log_root_path = path;
}

void KivSDKInterfaceImpl::SetHostResolverForTesting(SdkHostResolver resolver) {
  SdkAllocation::SetHostResolverForTesting(std::move(resolver));
}

void KivSDKInterfaceImpl::SetDestroyWaitHookForTesting(std::function<void()> hook) {
  rtc::MutexLock hold(&sdk_mutex);
  destroy_wait_hook_for_testing = std::move(hook);
}

// While this is on, CreateSingleton returns null at the HTTP step. The ready flag has to be
// cleared too, because a creation that succeeded earlier would otherwise make the next one skip
// that step.
void KivSDKInterfaceImpl::FailHttpInitForTesting(bool fail) {
  rtc::MutexLock hold(&sdk_mutex);
  fail_http_init_for_testing = fail;
  // The next creation initialises the HTTP library again (a repeated
  // curl_global_init only counts up).
  if (fail) http_library_ready = false;
}

void KivSDKInterfaceImpl::SetDefaultAgentHost(const std::string& host) {
  SdkAllocation::SetDefaultAgentHost(host);
}

std::string KivSDKInterfaceImpl::GetSDKVersion() {
  RTC_LOG(LS_VERBOSE) << "GetSDKVersion, version=" << kSdkVersion;
  return kSdkVersion;
}

KivSDKInterfaceImpl* KivSDKInterfaceImpl::Create(SDKEventListener* observer,
                                                 const std::string& extras, SdkStorage* storage,
                                                 const CreateOptions* options) {
  // Null options leave both flags as they are. The flags are set before the singleton check, so
  // they change even if creation is then refused, and a stored audio configuration may overwrite
  // the FEC flag during construction.
  if (options) {
    SDK_LOG(LS_INFO) << "Create--h5CompatibleFlag=" << static_cast<int>(options->h5_compatible)
                     << ",asyncFecDecodeFlag=" << static_cast<int>(options->async_fec_decode);
    SetH5CompatibleFlag(options->h5_compatible != 0);
    SetAsyncFecDecodeFlag(options->async_fec_decode != 0);
  }
  return CreateSingleton(observer, extras, storage);
}

// Returns null when a core exists or is being constructed, or when the HTTP library cannot be
// initialised. The slot is claimed under the lock, the constructor runs without it, and the result
// is published under it again.
KivSDKInterfaceImpl* KivSDKInterfaceImpl::CreateSingleton(SDKEventListener* observer,
                                                          const std::string& extras,
                                                          SdkStorage* storage) {
  {
    rtc::MutexLock hold(&sdk_mutex);
    SDK_LOG(LS_INFO) << "Create---START::g_sdk_interface=" << g_sdk_interface;
    // Both tests are needed: while one thread is inside the constructor the pointer is still null,
    // and only sdk_creating turns a second caller away.
    if (g_sdk_interface || sdk_creating) {
      SDK_LOG(LS_ERROR) << "Create---sdk_interface already exit::g_sdk_interface="
                        << g_sdk_interface;
      return nullptr;
    }
    if (!http_library_ready) {
      // A failure returns before sdk_creating is set and leaves the ready flag false, so there is
      // nothing to undo and the next Create tries again.
      if (fail_http_init_for_testing || curl_global_init(3) != CURLE_OK) return nullptr;
      http_library_ready = true;
    }
    sdk_creating = true;
  }
  // Constructed with no lock held: the constructor starts the provider's
  // threads and waits for them, and reads the stored configuration.
  KivSDKInterfaceImpl* sdk = new KivSDKInterfaceImpl(observer, extras, storage);
  {
    // Both values change under one hold of the lock; with two holds, another thread could find
    // neither set and start a second core.
    rtc::MutexLock hold(&sdk_mutex);
    sdk_creating = false;
    g_sdk_interface = sdk;
  }
  SDK_LOG(LS_INFO) << "Create---END::g_sdk_interface=" << sdk << ", version=" << kSdkVersion;
  return sdk;
}

// A null pointer, or one that is not the current core, is logged and ignored. On the looper thread
// the core is deleted directly, since waiting there would block the very thread that has to run
// the deletion.
void KivSDKInterfaceImpl::Destroy(KivSDKInterfaceImpl* sdk) {
  ScopedApiTrace trace("Destroy");
  if (!sdk) {
    RTC_LOG_TAG(LS_ERROR, "KIVSDK", "") << "Invalid sdk instance: " << sdk;
    return;
  }
  rtc::MutexLock lock(&sdk_mutex);
  // The pointer is compared before it is dereferenced, so one left over from an earlier core is
  // not followed here.
  if (sdk != g_sdk_interface) {
    RTC_LOG_TAG(LS_ERROR, "KIVSDK", "") << "Invalid sdk instance: " << sdk;
    return;
  }
  KivGlobalConfig::SetAudioDtxEnabled(false);
  if (sdk->IsCurrentLooper()) {
    g_sdk_interface = nullptr;
    // The destructor runs other SDK code; none of it may find this lock held.
    sdk_mutex.Unlock();
    delete sdk;
    // Taken again because the scoped lock releases the mutex when the function returns.
    sdk_mutex.Lock();
    return;
  }
  // The object is deleted on its own looper, without sdk_mutex held, while
  // this caller waits; the task takes the mutex only to say it is done.
  auto done = std::make_shared<bool>(false);
  // Both objects are shared with the task, so they last until the slower of the two sides is
  // finished. The condition variable is the _any kind because it waits on an rtc::Mutex rather
  // than a std::mutex.
  auto wakeup = std::make_shared<std::condition_variable_any>();
  bool posted = PostNamedTask(sdk->looper_handle(), "OnSDKDestroyed", [done, wakeup] {
    KivSDKInterfaceImpl* target;
    {
      // The caller holds this mutex until it starts to wait, so the task cannot get past here, or
      // signal, before the caller is ready.
      rtc::MutexLock hold(&sdk_mutex);
      target = g_sdk_interface;
    }
    // The global pointer is still set during the deletion, so a Create made meanwhile is refused
    // instead of overlapping with the teardown.
    delete target;
    rtc::MutexLock hold(&sdk_mutex);
    g_sdk_interface = nullptr;
    *done = true;
    wakeup->notify_all();
  });
  // With no task queued nothing would ever set done, and the wait below would not end.
  if (!posted) return;
  if (destroy_wait_hook_for_testing) destroy_wait_hook_for_testing();
  while (!*done) wakeup->wait(sdk_mutex);
}

KivSDKInterfaceImpl::KivSDKInterfaceImpl(SDKEventListener* observer, const std::string& extras,
                                         SdkStorage* storage)
    : KivRTCSdkContainer(observer),
      device_manager_(DeviceManager::GetInstance(), &DeviceManager::ReleaseDeviceManager),
      mStorage(storage),
      extras_(extras) {
  const int64_t start_ms = rtc::TimeMillis();
  VideoProcessContainer::Instance()->Create();
  SDK_LOG(LS_INFO) << "Init property database";
  StatusStore::Instance()->Clear();
  rtc::InitializeSSL(nullptr);
  rtc::InitRandom(static_cast<int>(rtc::Time32()));

  // Made before the provider, whose factory is given this listener as a raw pointer.
  provider_event_listener_ = std::make_shared<ProviderEventListenerImpl>(event_proxy());
  provider_event_listener_->setDataListener(this);
  // Has to come before the configuration is loaded, because it may change the log root on which
  // the default storage is built. It therefore reads the extras as the creator passed them, before
  // LOCAL_CONF can replace them.
  MoveLogWritingWhenItFails();

  SDK_LOG(LS_INFO) << "KivSDKInterfaceImpl{ extras = " << extras_ << " }";
  SDK_LOG(LS_INFO) << "KivSDKInterfaceImpl, version = " << kSdkVersion;

  // Fills the audio configuration, coder type and global record that CreateProvider copies into
  // the provider's parameters.
  const uint32_t signal_mode = LoadStoredConfiguration();

  CreateProvider(signal_mode);
  allocation_ = std::make_unique<SdkAllocation>(event_proxy());
  CreateAudioDeviceParts();
  audio_mixing_ = std::make_unique<SdkImplAudio>(
      event_proxy(), [] { return SharedData::Instance()->GetAudioOutputStream(); });
  audio_device_ = std::make_unique<SdkImplAudioDevice>([] { return GetAudioDeviceCtl(); });
  credentials_ = std::make_unique<SdkCredentials>(
      looper_handle(), media_provider_.get(), [this] { return state() == SDK_STATE_DESTROYED; });
  provider_message_listener_ = std::make_shared<ProviderMessageListenerImpl>(this);
  // The provider may be null if the factory is unset or made none. Construction still goes on, so
  // uses of the pointer need a check.
  if (media_provider_) media_provider_->RegisterMessageListener(provider_message_listener_);
  // Follows CreateProvider because the publish stream and the render control are given the
  // provider's stream side when they are made.
  CreateStreamMembers();
  audio_taps_ = std::make_unique<SdkAudioTaps>();
  if (media_provider_) media_provider_->AttachAudioTaps(audio_taps_.get());
  device_manager_->GetSourceManager()->SetServerSwitches([] {
    const ServerFeatureSwitches& switches = GetServerFeatureSwitches();
    return CameraServerSwitches{switches.max_framerate.load(), switches.max_resolution.load()};
  });
  AudioDeviceMonitor::GetInstance()->SetSdkResetSwitch(
      [] { return GetServerFeatureSwitches().EnableResetAudioDevice_.load(); });
  const SdkStatistics statistics = MakeSdkStatistics();
  stats_report_ = statistics.report;
  // The credentials were built before the report existed, so they receive it through a setter.
  credentials_->SetStatsReport(stats_report_.get());
  turn_reports_ = std::make_unique<TurnProbeReportForwarder>(
      [this](const TurnRttSample& sample) { ReportVideoStatsValue(sample); },
      [this](int quality) { NotifyLastmileDetectResult(quality); });
  reports_ = std::make_unique<SdkReports>(looper_handle(), event_proxy(), stats_report_.get(),
                                          credentials_.get());
  // The monitor is reached through a global instance and not owned by this core, so the destructor
  // takes this pointer back before anything else goes.
  AudioDeviceMonitor::GetInstance()->SetListener(this);

  std::ostringstream instance;
  // The digest input is the time in seconds, this object's address and a generated string, joined
  // by colons. The time alone could not tell apart two cores made within the same second.
  instance << time(nullptr) << ":" << static_cast<const void*>(this) << ":"
           << CreateRandomIdString(reinterpret_cast<intptr_t>(this), 8, "");
  const std::string instance_id = rtc::ComputeDigest("md5", instance.str());
  SDK_LOG(LS_INFO) << "instance id: " << instance_id;
  stats_report_->SetInstanceId(instance_id);
  // Reported once the instance id is set. The duration covers construction up to this point; the
  // log line at the end of the constructor gives the full time.
  stats_report_->ReportCreate(rtc::TimeMillis() - start_ms);

  sdk_status_ = std::make_shared<SdkStatus>();
  network_warnings_ = std::make_unique<NetworkWarningForwarder>(event_proxy());
  network_quality_ = std::make_shared<NetworkQuality>(network_warnings_.get());
  statistics_ = std::make_unique<SdkStatisticsCycle>(
      looper_handle(), event_proxy(), stream_manager_.get(), network_quality_.get(),
      stats_report_.get(), statistics.cache, statistics.collector);
  connection_monitor_ = std::make_unique<SdkConnectionMonitor>(
      looper_handle(), event_proxy(), stream_manager_.get(), stats_report_.get(),
      [this] { return SignallingLostNow(); });
  SdkStreamOperations::Collaborators collaborators;
  collaborators.looper = looper_handle();
  collaborators.events = event_proxy();
  collaborators.provider = media_provider_.get();
  collaborators.streams = stream_manager_.get();
  collaborators.devices = publish_devices_.get();
  collaborators.monitor = connection_monitor_.get();
  collaborators.report = stats_report_.get();
  collaborators.network_quality = network_quality_.get();
  SdkStreamOperations::Owner* owner = this;
  stream_operations_ =
      std::make_unique<SdkStreamOperations>(owner, collaborators, audio_conf_flag_b_);
  // Comes last because the join part takes raw pointers to the stream operations, statistics and
  // monitor made above.
  CreateParticipation(signal_mode);
  SDK_LOG(LS_INFO) << "created in " << (rtc::TimeMillis() - start_ms) << " ms";
}

// The join part is made first, since the channel role takes a pointer to it.
void KivSDKInterfaceImpl::CreateParticipation(uint32_t signal_mode) {
  SdkJoinLeave::Collaborators collaborators;
  collaborators.looper = looper_handle();
  collaborators.events = event_proxy();
  collaborators.provider = media_provider_.get();
  collaborators.invoke_contexts = &invoke_contexts_;
  collaborators.remote_config = remote_config_.get();
  collaborators.credentials = credentials_.get();
  collaborators.statistics = statistics_.get();
  collaborators.monitor = connection_monitor_.get();
  collaborators.stream_operations = stream_operations_.get();
  collaborators.status = sdk_status_.get();
  collaborators.network_quality = network_quality_.get();
  collaborators.report = stats_report_.get();
  SdkJoinLeave::Owner* owner = this;
  join_leave_ =
      std::make_unique<SdkJoinLeave>(owner, collaborators, audio_conf_flag_a_, signal_mode);
  SdkChannelRole::Collaborators role;
  role.looper = looper_handle();
  role.events = event_proxy();
  role.provider = media_provider_.get();
  role.invoke_contexts = &invoke_contexts_;
  role.participation = join_leave_.get();
  role.streams = stream_manager_.get();
  role_ = std::make_unique<SdkChannelRole>(role);
}

// Returns the signal mode for the provider and the join part. The steps depend on each other:
// storage is chosen first, LOCAL_CONF may then replace the extras, and only after that are the
// extras parsed into the global record.
uint32_t KivSDKInterfaceImpl::LoadStoredConfiguration() {
  // A storage passed in by the creator stays the creator's; only the default one made here is
  // owned.
  if (!mStorage) {
    std::string root;
    {
      rtc::MutexLock hold(&settings_mutex);
      root = log_root_path;
    }
    owned_storage_.reset(new DefaultStorage(root));
    mStorage = owned_storage_.get();
  }
  const std::string local = mStorage->Get("LOCAL_CONF");
  if (!local.empty()) {
    // The stored text replaces the creator's extras as a whole; the two are not merged.
    extras_ = local;
    SDK_LOG(LS_INFO) << "KivSDKInterfaceImpl{local extras = " << extras_ << " }";
  }

  AvConfResultRecorder* recorder = this;
  remote_config_ = std::make_unique<SdkRemoteConfig>(
      mStorage, [] { return std::map<std::string, std::string>{{"version", GetSDKVersion()}}; },
      [this] { return GetSystemInfoForConf(); }, [this] { return state() == SDK_STATE_JOINED; },
      recorder);
  const std::string video_info = mStorage->Get("VIDEO_INFO");
  const std::string gray_conf = mStorage->Get("GRAY_CONF");
  remote_config_->LoadStoredSwitches(video_info, gray_conf);
  const EngineSwitchConfig engine = engine_switches();
  const QualitySwitchConfig quality = quality_switches();
  KivGlobalConfig::global_software_3a_is_activated = quality.enable_nimbra_aec;
  KivGlobalConfig::min_volume_threshold = quality.min_volume_threshold;
  SDK_LOG(LS_INFO) << "[audio]KivSDKInterfaceImpl:min_volume_threshold = "
                   << quality.min_volume_threshold;

  GlobalConfigRecord& record = global_config_record_;
  parseGlobalConfig(&record);

  const std::string avconf = mStorage->Get("AVCONF");
  const webrtc::AudioConfig audio = ParseAudioConfig(avconf);
  // Without a configured entry audio_config_ is not set here, and the provider is given whatever
  // that pointer holds, null included.
  if (audio.configured) {
    audio_config_.reset(new webrtc::AudioConfig(audio));
    SetAsyncFecDecodeFlag(audio.use_async_fec);
    // Flag a goes to the join part and flag b to the stream operations, both as constructor
    // arguments, so they must be settled before those are built.
    audio_conf_flag_a_ = audio.sub_super_stream;
    audio_conf_flag_b_ = audio.pub_super_stream;
    if (!audio.sw3a_sdk_versions.empty() && audio.enable_sw3a_mode) {
      // The configured version acts as a minimum: with 1.17.0 this SDK, at 1.18.16, turns the mode
      // on, and with 1.19.0 it does not.
      KivGlobalConfig::software_3a_is_activated =
          CompareVersionStrings(audio.sw3a_sdk_versions, kSdkVersion) <= 0;
      SDK_LOG(LS_INFO) << "[audio]::enableSw3a_sdkVersion = " << audio.sw3a_sdk_versions
                       << ", software_3a_is_activated = "
                       << KivGlobalConfig::software_3a_is_activated.load();
    }
  }

  const int codec = KivGlobalConfig::GetCodecType();
  // The low byte tells of the decoder and the next byte of the encoder. So 0x0000 gives coder type
  // 0, 0x0100 (encoder only) gives 1, 0x0101 gives 2 and 0x0001 (decoder only) gives 3.
  const bool hw_decoder = (codec & 0xFF) != 0, hw_encoder = ((codec >> 8) & 0xFF) != 0;
  coder_type_ = hw_encoder ? (hw_decoder ? 2 : 1) : (hw_decoder ? 3 : 0);
  SDK_LOG(LS_INFO) << "KivSDKInterfaceImpl:use coder type: " << coder_type_;

  ServerFeatureSwitches& switches = GetServerFeatureSwitches();
  SetOptionValue("enable_new_agc", engine.enable_new_agc ? "true" : "false");
  TurnOnAudioRedNack();
  SDK_LOG(LS_INFO)
      << "KivSDKInterfaceImpl:KivSDKInterfaceImpl: mStorage loaded: enable_audio_25k_3red_nack = "
      << KivGlobalConfig::enable_audio_25k_3red_nack.load();
  SetOptionValue("enable_stream_jitter_opt", "false");
  ServerNtpTimeImpl::Instance()->StartInit();
  switches.enable_new_gcc = engine.enable_new_gcc;
  switches.enable_gcc_padding = engine.enable_gcc_padding;
  switches.EnableResetAudioDevice_ = engine.enable_adm_reset;
  ApplyServerFeatureSwitches(quality);

  // Either stored text is enough; only when both are empty is the flag left alone.
  if (!avconf.empty() || !video_info.empty()) remote_config_->set_avconf_ready();
  const uint32_t signal_mode = ChooseSignalMode(record.signal_type);
  DecideIFrameOptimisation();
  KivGlobalConfig::enable_ice_candidate_pool_ = false;
  SDK_LOG(LS_INFO) << "SDK enable_ice_candidate_pool_:"
                   << KivGlobalConfig::enable_ice_candidate_pool_.load();
  return signal_mode;
}

// A non-zero signal_type from the extras decides the mode outright. Otherwise a random draw picks
// 2 or 0, so that a configured share of cores gets mode 2.
uint32_t KivSDKInterfaceImpl::ChooseSignalMode(int signal_type) {
  const EngineSwitchConfig engine = engine_switches();
  const int spec = engine.enable_signal_mode;
  const int permillage = engine.enable_signal_mode_permillage;
  SDK_LOG(LS_INFO) << "this version is gray websocket:" << ((spec >> 2) & 1) << " spec:" << spec;
  // DecideIFrameOptimisation draws from the same sequence without seeding it, so it relies on this
  // method having run first.
  srand(static_cast<unsigned>(time(nullptr)));
  const int r = rand() % 1000;
  // The draw is 0 to 999. With spec 4 and permillage 250, draws 0 to 249 give mode 2 and the rest
  // 0; a spec without bit 4, such as 3, gives 0 whatever the draw.
  const uint32_t drawn = ((spec & 4) != 0 && r < permillage) ? 2 : 0;
  const uint32_t mode = signal_type != 0 ? static_cast<uint32_t>(signal_type) : drawn;
  KivGlobalConfig::signal_mode_ = static_cast<int>(mode);
  SDK_LOG(LS_INFO) << "SDK this signal mode is:" << mode << " specifiedmode:" << spec
                   << "specifiedpercent:" << permillage << "this randnum:" << r;
  return mode;
}

void KivSDKInterfaceImpl::DecideIFrameOptimisation() {
  const uint32_t packed = engine_switches().i_frame_optimize;
  // These starting values matter wherever decoding leaves a variable untouched; a percentage that
  // stays 0 keeps the optimisation from being turned on.
  int percent = 0, min_i = 1000, qp_limit = 1000, fast_i = 500;
  const int result = DecodePackedPercentages(packed, &percent, &min_i, &qp_limit, &fast_i);
  SDK_LOG(LS_INFO) << "parse i op user spec re:" << result << " userspec:" << packed
                   << " i_op_percent_tmp:" << percent << " i_op_min_i_tmp:" << min_i
                   << " i_op_qp_limint_tmp:" << qp_limit << " i_op_fast_i_tmp:" << fast_i;
  const int r = rand() % 100;
  // With percent at 30, draws 0 to 29 turn it on, and 100 turns it on for any draw. When the draw
  // misses, the global settings are not written.
  if (percent > 0 && r < percent) {
    KivGlobalConfig::i_op_enable_ = true;
    KivGlobalConfig::i_op_min_i_interval = min_i;
    KivGlobalConfig::i_op_min_qplimit_interval_ = qp_limit;
    KivGlobalConfig::i_op_fast_i_interval_ = fast_i;
  }
  SDK_LOG(LS_INFO) << "SDK this i op is enable:" << KivGlobalConfig::i_op_enable_.load()
                   << " this rand:" << r << " i op percent:" << percent
                   << " i_op_min_i_interval:" << KivGlobalConfig::i_op_min_i_interval.load()
                   << " i_op_min_qplimit_interval:"
                   << KivGlobalConfig::i_op_min_qplimit_interval_.load()
                   << " i_op_fast_i_interval_:" << KivGlobalConfig::i_op_fast_i_interval_.load();
}

void KivSDKInterfaceImpl::CreateProvider(uint32_t signal_mode) {
  const PlatformDeviceInfo device = ParsePlatformDeviceInfo(proxy->OnCollectPlatformProfile());
  SdkProviderParams params;
  // A raw pointer into this object, not a copy; it is null when no audio configuration was stored.
  params.audio_config = audio_config_.get();
  params.coder_type = coder_type_;
  params.global_config = global_config_record_;
  params.sdk_version = kSdkVersion;
  params.os_name = device.os_name;
  params.os_version = device.os_version;
  params.udid = device.udid;
  params.signal_mode = static_cast<int>(signal_mode);
  SdkMediaProviderFactory factory = GetSdkMediaProviderFactory();
  if (factory) media_provider_ = factory(provider_event_listener_.get(), params);
  if (!media_provider_) SDK_LOG(LS_ERROR) << "no media provider: its factory is unset or made none";
}

// Destroy sees to it that this runs on the looper. After this body the remaining members go, and
// then the base class, which sends the listener its last event.
KivSDKInterfaceImpl::~KivSDKInterfaceImpl() {
  SDK_LOG(LS_INFO) << "~KivSDKInterfaceImpl";
  AudioDeviceMonitor::GetInstance()->SetListener(nullptr);
  // The fetch reports its result back into this object, so it is stopped while the parts it
  // reaches still exist.
  remote_config_->StopRemoteConfigFetch();
  // Leaving needs the provider, streams and statistics, so it comes before any of them is
  // released.
  join_leave_->LeaveOnDestruction();
  // The provider was given the taps as a raw pointer and has to let go of them before they are
  // freed.
  if (media_provider_) media_provider_->DetachAudioTaps();
  audio_taps_.reset();
  audio_mixing_.reset();
  // Its test streams stop on the provider's worker thread.
  audio_settings_->DestroyMediaTest();
  // The credentials hold raw pointers to the provider and the looper handle, so they stop while
  // both are alive.
  credentials_->Stop();
  // The streams' video sources take their sinks off the provider's worker
  // thread: they go before the provider (a call whose streams were still up,
  // its peer gone, used the thread the provider had deleted), and what reads
  // the streams goes before them.
  statistics_.reset();
  connection_monitor_.reset();
  ReleaseStreamMembers();
  media_provider_.reset();
  // Done after the provider is gone, so that tasks queued up to that moment are cleared as well
  // and do not run against released parts.
  Looper::Clear(looper_handle());
  provider_message_listener_.reset();
  // The process-wide audio device control is the provider's: the SDK core
  // lets go of it without destroying it.
  SDK_LOG(LS_INFO) << "DestroyAudioDeviceCtlInterface::Destroy";
  VideoProcessContainer::Instance()->Destroy();
  rtc::CleanupSSL();
}

void KivSDKInterfaceImpl::CreateStreamMembers() {
  stream_manager_ = std::make_shared<SdkStreamManager>();
  stream_manager_->AddPublishStream(std::make_shared<SdkPublishStream>(StreamProvider()));
  publish_devices_ = std::make_unique<SdkPublishDevices>(
      stream_manager_.get(), [this] { return state() == SDK_STATE_DESTROYED; }, this);
  render_ctl_ = std::make_unique<SdkRenderCtl>(
      stream_manager_.get(), StreamProvider(), [this] { return state() == SDK_STATE_DESTROYED; },
      this, event_proxy());
}

// The operations point at the publish devices and the stream manager, and the devices and render
// control point at the manager. Users therefore go before what they use, and the manager goes
// last.
void KivSDKInterfaceImpl::ReleaseStreamMembers() {
  stream_operations_.reset();
  publish_devices_.reset();
  render_ctl_.reset();
  stream_manager_.reset();
}

MediaProviderImpl* KivSDKInterfaceImpl::StreamProvider() const {
  return media_provider_ ? media_provider_->StreamProvider() : nullptr;
}

bool KivSDKInterfaceImpl::single_stream_enabled() const {
  return quality_switches().enable_1v1_singlestream;
}

void KivSDKInterfaceImpl::RecordAvConfResult(int32_t result, int64_t duration_ms) {
  // The fetch runs during a join, long after the report was built.
  stats_report_->RecordAvConfResult(result, duration_ms);
}

bool KivSDKInterfaceImpl::audio_recording() const { return audio_device_->IsAudioCaptureActive(); }

bool KivSDKInterfaceImpl::audio_playing() const { return audio_device_->IsAudioRenderActive(); }

bool KivSDKInterfaceImpl::IsCurrentLooper() const { return looper && looper->IsCurrent(); }

SDKEventListener* KivSDKInterfaceImpl::event_proxy() const { return proxy.get(); }

void KivSDKInterfaceImpl::MoveLogWritingWhenItFails() {
  LogUpLoader* uploader = LogUpLoader::Instance();
  if (uploader->IsLogFileHealthy()) return;
  // The log root is changed only if the extras name a directory and the uploader accepted it by
  // returning 0; otherwise storage stays where it was.
  const std::string log_dir = GetExtraValue("log_dir_path");
  // The stored configuration lives on the log root: it moves along.
  if (!log_dir.empty() && uploader->ChangeLogDirPath(log_dir) == 0) SetLogRootPath(log_dir);
}

std::string KivSDKInterfaceImpl::GetExtraValue(const std::string& key) const {
  // The leading colons are needed: inside the class this member hides the free function of the
  // same name.
  return ::GetExtraValue(extras_, key);
}

int KivSDKInterfaceImpl::parseGlobalConfig(GlobalConfigRecord* record) {
  // Also fills environment_ from the same text, besides the record passed in.
  return ParseGlobalConfig(extras_, record, &environment_);
}

void KivSDKInterfaceImpl::Post(const std::string& name, std::function<void()> body) {
  // The result of posting is dropped, so a caller is not told when the looper refuses the task.
  PostNamedTask(looper_handle(), name, std::move(body));
}
