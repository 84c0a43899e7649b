#include "ua/provider/modules/audio_device_ctl.h"

#include <string.h>

#include "ua/provider/modules/background_audio_engine.h"
#include "ua/provider/modules/peer_connection_factory.h"
#include "ua/provider/modules/provider_result_codes.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/thread.h"

namespace {

using Module = webrtc::AudioDeviceModuleImpl;
constexpr size_t kNameSize = webrtc::AudioDeviceGeneric::kAdmMaxDeviceNameSize;
constexpr size_t kIdSize = webrtc::AudioDeviceGeneric::kAdmMaxGuidSize;
constexpr int kDefaultAudioLayer = 0;

// The module operations without their overloads, for the direction table.
int32_t SelectRecording(Module* module, uint16_t index) { return module->SetRecordingDevice(index); }
int32_t SelectPlayout(Module* module, uint16_t index) { return module->SetPlayoutDevice(index); }

}  // namespace

const AudioDeviceCtl::Direction AudioDeviceCtl::kRecording = {
    "recording", "the specific recording device guid:", kRecordingDeviceNotFound, &Module::RecordingDevices,
    &Module::RecordingDeviceName, &SelectRecording};
const AudioDeviceCtl::Direction AudioDeviceCtl::kPlayout = {
    "playout", "the specific playout device with guid:", kPlayoutDeviceNotFound, &Module::PlayoutDevices, &Module::PlayoutDeviceName,
    &SelectPlayout};

AudioDeviceCtl::AudioDeviceCtl(rtc::Thread* worker_thread, ModuleCreator module_creator,
                               FactoryGetter factory_getter, EngineGetter engine_getter)
    : worker_thread_(worker_thread),
      module_creator_(module_creator ? std::move(module_creator) : ModuleCreator(&Module::Create)),
      factory_getter_(std::move(factory_getter)),
      engine_getter_(std::move(engine_getter)) {
  RTC_LOG(LS_INFO) << "AudioDeviceCtl::ctor";
}

AudioDeviceCtl::~AudioDeviceCtl() {
  RTC_LOG(LS_INFO) << "AudioDeviceCtl::~dtor";
  if (worker_thread_ && !worker_thread_->IsCurrent() && module_) {
    worker_thread_->Invoke<void>(RTC_FROM_HERE_WITH_FUNCTION("~AudioDeviceCtl"),
                                 [this] { module_ = nullptr; });
  }
  module_ = nullptr;
}

rtc::scoped_refptr<Module> AudioDeviceCtl::CreateAudioDeviceModule() {
  if (module_) return module_;
  worker_thread_->Invoke<void>(RTC_FROM_HERE_WITH_FUNCTION("CreateAudioDeviceModule"), [this] {
    module_ = module_creator_(kAdmModuleId, kDefaultAudioLayer);
    // The voice engine initialises the module it is given; until one exists
    // the device lists must answer all the same.
    if (module_ && module_->Init() != 0) {
      RTC_LOG(LS_ERROR) << "AudioDeviceCtl::CreateAudioDeviceModule, the module does not initialise";
      module_ = nullptr;
    }
  });
  return module_;
}

int16_t AudioDeviceCtl::RecordingDevices() { return module_ ? module_->RecordingDevices() : -1; }
int16_t AudioDeviceCtl::PlayoutDevices() { return module_ ? module_->PlayoutDevices() : -1; }

int32_t AudioDeviceCtl::RecordingDeviceName(uint16_t index, std::string* name, std::string* id) {
  return DeviceName(kRecording, index, name, id);
}
int32_t AudioDeviceCtl::PlayoutDeviceName(uint16_t index, std::string* name, std::string* id) {
  return DeviceName(kPlayout, index, name, id);
}

int32_t AudioDeviceCtl::DeviceName(const Direction& direction, uint16_t index, std::string* name,
                                   std::string* id) {
  if (!module_) return -1;
  char name_buffer[kNameSize] = {0};
  char id_buffer[kIdSize] = {0};
  const int32_t result = (module_.get()->*direction.device_name)(index, name_buffer, id_buffer);
  if (result != 0) return result;
  // A module that fills the whole buffer still gives a bounded string.
  if (name) name->assign(name_buffer, strnlen(name_buffer, kNameSize));
  if (id) id->assign(id_buffer, strnlen(id_buffer, kIdSize));
  return 0;
}

int32_t AudioDeviceCtl::SetRecordingDeviceByName(uint16_t preferred_index, const std::string& name) {
  return SelectByName(kRecording, preferred_index, name);
}
int32_t AudioDeviceCtl::SetRecordingDeviceById(uint16_t preferred_index, const std::string& id) {
  return SelectById(kRecording, preferred_index, id);
}
int32_t AudioDeviceCtl::SetPlayoutDeviceByName(uint16_t preferred_index, const std::string& name) {
  return SelectByName(kPlayout, preferred_index, name);
}
int32_t AudioDeviceCtl::SetPlayoutDeviceById(uint16_t preferred_index, const std::string& id) {
  return SelectById(kPlayout, preferred_index, id);
}

int32_t AudioDeviceCtl::SelectByName(const Direction& direction, uint16_t preferred_index,
                                     const std::string& name) {
  if (preferred_index == kNoPreferredIndex && name.empty()) return 0;
  const int16_t count = module_ ? (module_.get()->*direction.count)() : 0;
  int found = -1;
  int matches = 0;
  int last_match = -1;
  for (int index = 0; index < count; ++index) {
    std::string device_name;
    if (DeviceName(direction, index, &device_name, nullptr) != 0 || device_name != name) continue;
    if (index == preferred_index) {
      found = index;
      break;
    }
    ++matches;
    last_match = index;
  }
  if (found < 0 && matches == 1) found = last_match;
  if (found < 0) {
    RTC_LOG(LS_WARNING) << "the specific " << direction.name
                        << " device not found, index:" << preferred_index << ", name:" << name;
    return direction.not_found;
  }
  return direction.select(module_.get(), found);
}

int32_t AudioDeviceCtl::SelectById(const Direction& direction, uint16_t preferred_index,
                                   const std::string& id) {
  if (preferred_index == kNoPreferredIndex && id.empty()) return 0;
  const int16_t count = module_ ? (module_.get()->*direction.count)() : 0;
  for (int index = 0; index < count; ++index) {
    std::string device_id;
    if (DeviceName(direction, index, nullptr, &device_id) != 0 || device_id != id) continue;
    if (index != preferred_index) {
      RTC_LOG(LS_WARNING) << direction.id_moved_text << id << " current index is:" << index;
    }
    return direction.select(module_.get(), index);
  }
  RTC_LOG(LS_WARNING) << "the specific " << direction.name
                      << " device not found, index:" << preferred_index << ", id:" << id;
  return direction.not_found;
}

int32_t AudioDeviceCtl::OnWorker(const char* location, std::function<int32_t(Module*)> operation) {
  return worker_thread_->Invoke<int32_t>(RTC_FROM_HERE_WITH_FUNCTION(location), [&] {
    return module_ ? operation(module_.get()) : -1;
  });
}

int32_t AudioDeviceCtl::PlayoutIsAvailable(bool* available) {
  return module_ ? module_->PlayoutIsAvailable(available) : -1;
}
int32_t AudioDeviceCtl::RecordingIsAvailable(bool* available) {
  return module_ ? module_->RecordingIsAvailable(available) : -1;
}
int32_t AudioDeviceCtl::InitPlayout() {
  return OnWorker("InitPlayout", [](Module* module) { return module->InitPlayout(); });
}
int32_t AudioDeviceCtl::InitRecording() {
  return OnWorker("InitRecording", [](Module* module) { return module->InitRecording(); });
}
bool AudioDeviceCtl::PlayoutIsInitialized() { return module_ && module_->PlayoutIsInitialized(); }
bool AudioDeviceCtl::RecordingIsInitialized() {
  return module_ && module_->RecordingIsInitialized();
}
int32_t AudioDeviceCtl::StartPlayout() {
  return OnWorker("StartPlayout", [](Module* module) { return module->StartPlayout(); });
}
int32_t AudioDeviceCtl::StopPlayout() {
  return OnWorker("StopPlayout", [](Module* module) { return module->StopPlayout(); });
}
bool AudioDeviceCtl::Playing() { return module_ && module_->Playing(); }
int32_t AudioDeviceCtl::StartRecording() {
  return OnWorker("StartRecording", [](Module* module) { return module->StartRecording(); });
}
int32_t AudioDeviceCtl::StopRecording() {
  return OnWorker("StopRecording", [](Module* module) { return module->StopRecording(); });
}
bool AudioDeviceCtl::Recording() { return module_ && module_->Recording(); }
int32_t AudioDeviceCtl::ResetRecording() {
  return OnWorker("ResetRecording", [](Module* module) { return module->ResetRecording(); });
}
int32_t AudioDeviceCtl::ResetPlayout() {
  return OnWorker("ResetPlayout", [](Module* module) { return module->ResetPlayout(); });
}

int32_t AudioDeviceCtl::RegistDataOberver(int type, AudioDeviceDataObserver* observer,
                                          bool enable) {
  // The buffer treats a null observer as a fatal fault; callers get a line.
  if (!observer) {
    RTC_LOG(LS_ERROR) << "AudioDeviceCtl::RegistDataOberver, no observer for type " << type;
    return -1;
  }
  if (module_) module_->RegistDataOberver(type, observer, static_cast<uint8_t>(enable) != 0);
  return 0;
}

int32_t AudioDeviceCtl::UnRegistDataOberver(int type) {
  if (module_) module_->UnRegistDataOberver(type);
  return 0;
}

BackgroundAudioEngine* AudioDeviceCtl::EngineFor(const char* operation) {
  BackgroundAudioEngine* engine = engine_getter_ ? engine_getter_() : nullptr;
  if (!engine)
    RTC_LOG(LS_WARNING) << operation << ", no initialised voice engine";
  return engine;
}

void AudioDeviceCtl::ForgetChannelIfIdle(BackgroundAudioEngine* engine) {
  if (background_recording_ || background_playout_) return;
  // Deleted, not only forgotten: a later enable makes a new channel, so the
  // old one would stay in the engine for the life of the process.
  engine->DeleteChannel(background_channel_);
  background_channel_ = -1;
}

int32_t AudioDeviceCtl::EnableBackGroundRecording(bool enable) {
  return worker_thread_->Invoke<int32_t>(
      RTC_FROM_HERE_WITH_FUNCTION("EnableBackGroundRecording"), [this, enable] {
        BackgroundAudioEngine* engine = EngineFor("EnableBackGroundRecording");
        if (!engine) return -1;
        if (!enable) {
          if (background_channel_ == -1) return 0;
          const int result = engine->StopSend(background_channel_);
          background_recording_ = false;
          ForgetChannelIfIdle(engine);
          return result;
        }
        if (background_channel_ == -1) background_channel_ = engine->CreateChannel();
        const int result = engine->StartBackgroundSend(background_channel_, 0);
        background_recording_ = true;
        return result;
      });
}

int32_t AudioDeviceCtl::EnableBackGroundPlayout(bool enable) {
  return worker_thread_->Invoke<int32_t>(
      RTC_FROM_HERE_WITH_FUNCTION("EnableBackGroundPlayout"), [this, enable] {
        BackgroundAudioEngine* engine = EngineFor("EnableBackGroundPlayout");
        if (!engine) return -1;
        if (!enable) {
          if (background_channel_ == -1) return 0;
          const int result = engine->StopPlayout(background_channel_);
          background_playout_ = false;
          ForgetChannelIfIdle(engine);
          return result;
        }
        if (background_channel_ == -1) background_channel_ = engine->CreateChannel();
        const int result = engine->StartPlayout(background_channel_);
        background_playout_ = true;
        return result;
      });
}

bool AudioDeviceCtl::IsBackGroundRecording() {
  return worker_thread_->Invoke<bool>(RTC_FROM_HERE_WITH_FUNCTION("IsBackGroundRecording"), [this] {
    BackgroundAudioEngine* engine = EngineFor("IsBackGroundRecording");
    return engine && engine->Sending(background_channel_);
  });
}

bool AudioDeviceCtl::IsBackGroundPlayout() {
  return worker_thread_->Invoke<bool>(RTC_FROM_HERE_WITH_FUNCTION("IsBackGroundPlayout"), [this] {
    BackgroundAudioEngine* engine = EngineFor("IsBackGroundPlayout");
    return engine && engine->Playing(background_channel_);
  });
}

void AudioDeviceCtl::SetRecordedDataEnabled(bool enable) {
  worker_thread_->Invoke<void>(RTC_FROM_HERE_WITH_FUNCTION("SetRecordedDataEnabled"),
                               [this, enable] {
                                 if (BackgroundAudioEngine* engine = EngineFor("SetRecordedDataEnabled"))
                                   engine->EnableRecordedData(enable);
                               });
}

void AudioDeviceCtl::SetPlayoutDataEnabled(bool enable) {
  worker_thread_->Invoke<void>(RTC_FROM_HERE_WITH_FUNCTION("SetPlayoutDataEnabled"),
                               [this, enable] {
                                 if (BackgroundAudioEngine* engine = EngineFor("SetPlayoutDataEnabled"))
                                   engine->EnablePlayoutData(enable);
                               });
}

int32_t AudioDeviceCtl::ResetRoutingMode() {
  rtc::scoped_refptr<ProviderPeerConnectionFactory> factory =
      factory_getter_ ? factory_getter_() : nullptr;
  if (!factory) return kNoPeerConnectionFactory;
  if (factory->media_factory())
    factory->media_factory()->ResetRoutingMode();
  else
    RTC_LOG(LS_WARNING) << "ResetRoutingMode, the factory has no media factory";
  return 0;
}

int32_t AudioDeviceCtl::SpeakerVolumeIsAvailable(bool* available) {
  return module_ ? module_->SpeakerVolumeIsAvailable(available) : -1;
}
int32_t AudioDeviceCtl::SetSpeakerVolume(uint32_t volume) {
  return module_ ? module_->SetSpeakerVolume(volume) : -1;
}
int32_t AudioDeviceCtl::SpeakerVolume(uint32_t* volume) {
  return module_ ? module_->SpeakerVolume(volume) : -1;
}
int32_t AudioDeviceCtl::MaxSpeakerVolume(uint32_t* volume) {
  return module_ ? module_->MaxSpeakerVolume(volume) : -1;
}
int32_t AudioDeviceCtl::MinSpeakerVolume(uint32_t* volume) {
  return module_ ? module_->MinSpeakerVolume(volume) : -1;
}
int32_t AudioDeviceCtl::SpeakerVolumeStepSize(uint16_t* step) {
  return module_ ? module_->SpeakerVolumeStepSize(step) : -1;
}
int32_t AudioDeviceCtl::MicrophoneVolumeIsAvailable(bool* available) {
  return module_ ? module_->MicrophoneVolumeIsAvailable(available) : -1;
}
int32_t AudioDeviceCtl::SetMicrophoneVolume(uint32_t volume) {
  return module_ ? module_->SetMicrophoneVolume(volume) : -1;
}
int32_t AudioDeviceCtl::MicrophoneVolume(uint32_t* volume) {
  return module_ ? module_->MicrophoneVolume(volume) : -1;
}
int32_t AudioDeviceCtl::MaxMicrophoneVolume(uint32_t* volume) {
  return module_ ? module_->MaxMicrophoneVolume(volume) : -1;
}
int32_t AudioDeviceCtl::MinMicrophoneVolume(uint32_t* volume) {
  return module_ ? module_->MinMicrophoneVolume(volume) : -1;
}
int32_t AudioDeviceCtl::MicrophoneVolumeStepSize(uint16_t* step) {
  return module_ ? module_->MicrophoneVolumeStepSize(step) : -1;
}
