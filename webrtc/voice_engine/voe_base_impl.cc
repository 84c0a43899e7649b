#include "webrtc/voice_engine/voe_base_impl.h"

#include <string.h>

#include <string>

#include "webrtc/common_audio/sig_proc_init.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/audio_processing/echo_cancellation.h"
#include "webrtc/modules/audio_processing/gain_control.h"
#include "webrtc/modules/audio_processing/noise_suppression.h"
#include "webrtc/modules/audio_processing/option_config.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/voice_engine/channel.h"
#include "webrtc/voice_engine/voice_engine_impl.h"

namespace webrtc {
namespace {

constexpr char kVersion[] = "VoiceEngine 4.1.0\n";

// Device periods reported to the audio device module.
constexpr int kPeriodInitRecording = 1;
constexpr int kPeriodStartRecording = 2;
constexpr int kPeriodInitPlayout = 4;
constexpr int kPeriodStartPlayout = 5;

std::string LocateMessage(const char* operation) {
  return std::string(operation) + "() failed to locate channel";
}

}  // namespace

VoEBaseImpl::VoEBaseImpl(VoiceEngineImpl* engine) : EngineFacet(engine) {}

VoEBaseImpl::~VoEBaseImpl() { TerminateInternal(); }

int VoEBaseImpl::Release() { return ReleaseEngine(); }

int VoEBaseImpl::RegisterVoiceEngineObserver(VoiceEngineObserver& observer) {
  rtc::CritScope lock(&callback_lock_);
  if (voice_engine_observer_) {
    shared_->SetLastError(8088, kTraceError,
                          "RegisterVoiceEngineObserver() observer already enabled");
    return -1;
  }
  for (voe::VoiceChannelIterator it(&shared_->channel_manager()); it.IsValid(); it.Increment()) {
    it.GetChannel()->RegisterVoiceEngineObserver(observer);
  }
  shared_->transmit_mixer()->RegisterVoiceEngineObserver(&observer);
  voice_engine_observer_ = &observer;
  return 0;
}

int VoEBaseImpl::DeRegisterVoiceEngineObserver() {
  rtc::CritScope lock(&callback_lock_);
  if (!voice_engine_observer_) {
    shared_->SetLastError(8088, kTraceWarning,
                          "DeRegisterVoiceEngineObserver() observer already disabled");
    return 0;
  }
  voice_engine_observer_ = nullptr;
  for (voe::VoiceChannelIterator it(&shared_->channel_manager()); it.IsValid(); it.Increment()) {
    it.GetChannel()->DeRegisterVoiceEngineObserver();
  }
  return 0;
}

int VoEBaseImpl::Init(AudioDeviceModuleImpl* external_adm, AudioProcessing* audio_processing,
                      const rtc::scoped_refptr<AudioDecoderFactory>& decoder_factory) {
  return InitInternal(0, 0, external_adm, audio_processing, decoder_factory,
                      rtc::Location("Init", "webrtc/voice_engine/voe_base_impl:284"));
}

int VoEBaseImpl::Init2(int playout_device, int recording_device,
                       AudioDeviceModuleImpl* external_adm, AudioProcessing* audio_processing,
                       const rtc::scoped_refptr<AudioDecoderFactory>& decoder_factory) {
  return InitInternal(playout_device, recording_device, external_adm, audio_processing,
                      decoder_factory,
                      rtc::Location("Init2", "webrtc/voice_engine/voe_base_impl:475"));
}

int VoEBaseImpl::InitInternal(int playout_device, int recording_device,
                              AudioDeviceModuleImpl* external_adm,
                              AudioProcessing* audio_processing,
                              const rtc::scoped_refptr<AudioDecoderFactory>& decoder_factory,
                              const rtc::Location& location) {
  rtc::CritScope lock(shared_->crit_sec());
  SigProcInit();
  if (shared_->statistics().Initialized()) return 0;
  shared_->process_thread()->Start();

  if (external_adm) {
    shared_->set_audio_device(rtc::scoped_refptr<AudioDeviceModuleImpl>(external_adm));
    RTC_LOG(LS_INFO) << "An external ADM implementation will be used in VoiceEngine";
  } else {
    rtc::scoped_refptr<AudioDeviceModuleImpl> adm = AudioDeviceModuleImpl::Create(
        static_cast<int32_t>((shared_->instance_id() << 16) + 99),
        AudioDeviceModuleImpl::kPlatformLinux);
    if (!adm) {
      shared_->SetLastError(10024, kTraceCritical, "Init() failed to create the ADM");
      return -1;
    }
    shared_->set_audio_device(adm);
  }
  AudioDeviceModuleImpl* adm = shared_->audio_device();
  shared_->process_thread()->RegisterModule(adm, location);

  if (adm->RegisterEventObserver(this) != 0) {
    shared_->SetLastError(10028, kTraceWarning,
                          "Init() failed to register event observer for the ADM");
  }
  if (adm->RegisterAudioCallback(this) != 0) {
    shared_->SetLastError(10028, kTraceWarning,
                          "Init() failed to register audio callback for the ADM");
  }
  if (adm->Init() != 0) {
    shared_->SetLastError(10028, kTraceError, "Init() failed to initialize the ADM");
    return -1;
  }
  // Device set-up failures are recorded; the engine still starts.
  if (adm->SetPlayoutDevice(static_cast<uint16_t>(playout_device)) != 0) {
    shared_->SetLastError(10028, kTraceInfo, "Init() failed to set the default output device");
  }
  if (adm->InitSpeaker() != 0) {
    shared_->SetLastError(9005, kTraceInfo, "Init() failed to initialize the speaker");
  }
  if (adm->SetRecordingDevice(static_cast<uint16_t>(recording_device)) != 0) {
    shared_->SetLastError(8090, kTraceInfo, "Init() failed to set the default input device");
  }
  if (adm->InitMicrophone() != 0) {
    shared_->SetLastError(9004, kTraceInfo, "Init() failed to initialize the microphone");
  }
  bool available = false;
  if (adm->StereoPlayoutIsAvailable(&available) != 0) {
    shared_->SetLastError(8090, kTraceWarning, "Init() failed to query stereo playout mode");
  }
  if (adm->SetStereoPlayout(available) != 0) {
    shared_->SetLastError(8090, kTraceWarning, "Init() failed to set mono/stereo playout mode");
  }
  adm->StereoRecordingIsAvailable(&available);
  if (adm->SetStereoRecording(available) != 0) {
    shared_->SetLastError(8090, kTraceWarning, "Init() failed to set mono/stereo recording mode");
  }

  if (!audio_processing) {
    owned_audio_processing_ = AudioProcessing::Create();
    if (!owned_audio_processing_) {
      RTC_LOG(LS_ERROR) << "Failed to create AudioProcessing.";
      shared_->SetLastError(10024);
      return -1;
    }
    audio_processing = owned_audio_processing_.get();
  }
  shared_->set_audio_processing(audio_processing);
  shared_->SetLastError(8097);
  if (ConfigureAudioProcessing(audio_processing) != 0) return -1;
  shared_->SetLastError(0);

  decoder_factory_ = decoder_factory ? decoder_factory : CreateAudioDecoderFactory();
  shared_->statistics().SetInitialized();
  return 0;
}

// The engine's processing defaults: high-pass on, drift compensation off,
// noise suppression level 1, the gain control analog over 0..255 and on.
int VoEBaseImpl::ConfigureAudioProcessing(AudioProcessing* audio_processing) {
  if (audio_processing->high_pass_filter()->Enable(true) != 0) {
    RTC_LOG(LS_ERROR) << "Failed to enable high pass filter.";
    return -1;
  }
  if (audio_processing->echo_cancellation()->EnableDriftCompensation(false) != 0) {
    RTC_LOG(LS_ERROR) << "Failed to disable drift compensation.";
    return -1;
  }
  constexpr int kNoiseSuppressionLevel = 1;
  if (audio_processing->noise_suppression()->SetLevel(kNoiseSuppressionLevel) != 0) {
    RTC_LOG(LS_ERROR) << "Failed to set noise suppression level: " << kNoiseSuppressionLevel;
    return -1;
  }
  GainControl* agc = audio_processing->gain_control();
  if (agc->set_analog_level_range(0, 255) != 0) {
    RTC_LOG(LS_ERROR) << "Failed to set analog level limits with minimum: " << 0
                      << " and maximum: " << 255;
    return -1;
  }
  if (agc->set_mode(GainControl::kAnalogAdaptive) != 0) {
    RTC_LOG(LS_ERROR) << "Failed to set mode: " << GainControl::kAnalogAdaptive;
    return -1;
  }
  if (agc->set_enabled(true) != 0) {
    RTC_LOG(LS_ERROR) << "Failed to set agc state: " << 1;
    return -1;
  }
  return 0;
}

int VoEBaseImpl::Terminate() {
  rtc::CritScope lock(shared_->crit_sec());
  return TerminateInternal();
}

int32_t VoEBaseImpl::TerminateInternal() {
  shared_->channel_manager().DestroyAllChannels();
  {
    rtc::CritScope lock(shared_->crit_sec());
    background_playout_channels_.clear();
  }
  AudioDeviceModuleImpl* adm = shared_->audio_device();
  if (shared_->process_thread()) {
    if (adm) shared_->process_thread()->DeRegisterModule(adm);
    shared_->process_thread()->Stop();
  }
  if (adm) {
    if (adm->StopPlayout() != 0) {
      shared_->SetLastError(8090, kTraceWarning, "TerminateInternal() failed to stop playout");
    }
    if (adm->StopRecording() != 0) {
      shared_->SetLastError(8090, kTraceWarning, "TerminateInternal() failed to stop recording");
    }
    if (adm->RegisterEventObserver(nullptr) != 0) {
      shared_->SetLastError(10028, kTraceWarning,
                            "TerminateInternal() failed to de-register event observer for the ADM");
    }
    if (adm->RegisterAudioCallback(nullptr) != 0) {
      shared_->SetLastError(10028, kTraceWarning,
                            "TerminateInternal() failed to de-register audio callback for the ADM");
    }
    if (adm->Terminate() != 0) {
      shared_->SetLastError(10028, kTraceError, "TerminateInternal() failed to terminate the ADM");
    }
    shared_->set_audio_device(nullptr);
  }
  if (shared_->transmit_mixer()) shared_->set_audio_processing(nullptr);
  shared_->statistics().SetUnInitialized();
  return 0;
}

int VoEBaseImpl::CreateChannel() { return CreateChannel(ChannelConfig()); }

int VoEBaseImpl::CreateChannel(const ChannelConfig& config) {
  rtc::CritScope lock(shared_->crit_sec());
  if (!CheckInitialized()) return -1;
  ChannelConfig channel_config(config);
  channel_config.acm_config.decoder_factory = decoder_factory_;
  voe::VoiceChannelOwner owner = shared_->channel_manager().CreateChannel(channel_config);
  voe::Channel* channel = owner.channel();
  VoiceEngineObserver* observer;
  {
    rtc::CritScope callback_lock(&callback_lock_);
    observer = voice_engine_observer_;
  }
  if (channel->SetEngineInformation(shared_->statistics(), *shared_->output_mixer(),
                                    *shared_->process_thread(), *shared_->audio_device(), observer,
                                    &callback_lock_, shared_->encoder_queue()) != 0) {
    shared_->SetLastError(8013, kTraceError,
                          "CreateChannel() failed to associate engine and channel. "
                          "Destroying channel.");
    shared_->channel_manager().DestroyChannel(channel->ChannelId());
    return -1;
  }
  if (channel->Init() != 0) {
    shared_->SetLastError(8013, kTraceError,
                          "CreateChannel() failed to initialize channel. Destroying channel.");
    shared_->channel_manager().DestroyChannel(channel->ChannelId());
    return -1;
  }
  return channel->ChannelId();
}

int VoEBaseImpl::DeleteChannel(int channel) {
  rtc::CritScope lock(shared_->crit_sec());
  if (!CheckInitialized()) return -1;
  if (!Locate(channel, LocateMessage("DeleteChannel").c_str()).channel()) return -1;
  shared_->channel_manager().DestroyChannel(channel);
  background_playout_channels_.erase(channel);
  if (shared_->NumOfSendingChannels() == 0 && !shared_->transmit_mixer()->IsRecordingMicrophone()) {
    if (shared_->audio_device()->StopRecording() != 0) {
      shared_->SetLastError(10030, kTraceError, "StopSend() failed to stop recording");
      return -1;
    }
    shared_->transmit_mixer()->StopSend();
  }
  return StopPlayoutDeviceUnlessNeeded();
}

int VoEBaseImpl::StartReceive(int channel) {
  rtc::CritScope lock(shared_->crit_sec());
  if (!CheckInitialized()) return -1;
  return Locate(channel, LocateMessage("StartReceive").c_str()).channel() ? 0 : -1;
}

int VoEBaseImpl::StopReceive(int /*channel*/) { return 0; }

void VoEBaseImpl::ReinitAec() {
  AudioProcessing* audio_processing = shared_->audio_processing();
  if (!audio_processing) return;
  OptionConfig options;
  AecReinitOption* reinit = new AecReinitOption();
  reinit->enabled = true;
  options.Set(reinit);
  audio_processing->SetExtraOptions(options);
  RTC_LOG(LS_INFO) << "[audio]: reinit aec.";
}

int VoEBaseImpl::StartPlayoutDevice() {
  AudioDeviceModuleImpl* adm = shared_->audio_device();
  if (adm->Playing()) return 0;
  int64_t start = rtc::TimeMillis();
  const int init_result = adm->InitPlayout() == 0 ? 0 : -1;
  adm->ReportAudioDevicePeriod(kPeriodInitPlayout, init_result, rtc::TimeMillis() - start);
  if (init_result != 0) {
    RTC_LOG(LS_ERROR) << "StartPlayout" << ": " << "Failed to initialize playout";
    return -1;
  }
  start = rtc::TimeMillis();
  const int start_result = adm->StartPlayout() == 0 ? 0 : -1;
  adm->ReportAudioDevicePeriod(kPeriodStartPlayout, start_result, rtc::TimeMillis() - start);
  if (start_result != 0) {
    RTC_LOG(LS_ERROR) << "StartPlayout" << ": " << "Failed to start playout";
    return -1;
  }
  return 0;
}

bool VoEBaseImpl::PlayoutDeviceNeeded() {
  bool background = false;
  for (voe::VoiceChannelIterator it(&shared_->channel_manager()); it.IsValid(); it.Increment()) {
    voe::Channel* channel = it.GetChannel();
    if (!channel->Playing()) continue;
    if (background_playout_channels_.count(channel->ChannelId()) == 0) return true;
    background = true;
  }
  return background && shared_->NumOfSendingChannels() > 0;
}

int VoEBaseImpl::StopPlayoutDeviceUnlessNeeded() {
  if (PlayoutDeviceNeeded()) return 0;
  if (shared_->audio_device()->StopPlayout() != 0) {
    shared_->SetLastError(10031, kTraceError, "StopPlayout() failed to stop playout");
    return -1;
  }
  return 0;
}

int VoEBaseImpl::StartPlayout(int channel) {
  rtc::CritScope lock(shared_->crit_sec());
  if (!CheckInitialized()) return -1;
  ReinitAec();
  voe::VoiceChannelOwner owner = Locate(channel, LocateMessage("StartPlayout").c_str());
  if (!owner.channel()) return -1;
  if (owner.channel()->Playing()) return 0;
  if (StartPlayoutDevice() != 0) {
    shared_->SetLastError(10028, kTraceError, "StartPlayout() failed to start playout");
    RTC_LOG(LS_WARNING) << "StartPlayout" << ": " << "StartPlayout() failed to start playout";
    return -1;
  }
  return owner.channel()->StartPlayout();
}

int VoEBaseImpl::StartBackgroundPlayout(int channel) {
  rtc::CritScope lock(shared_->crit_sec());
  if (!CheckInitialized()) return -1;
  voe::VoiceChannelOwner owner = Locate(channel, LocateMessage("StartBackgroundPlayout").c_str());
  if (!owner.channel()) return -1;
  if (owner.channel()->Playing()) return 0;
  background_playout_channels_.insert(channel);
  if (owner.channel()->StartPlayout() != 0) {
    background_playout_channels_.erase(channel);
    return -1;
  }
  if (!PlayoutDeviceNeeded()) return 0;
  ReinitAec();
  if (StartPlayoutDevice() != 0) {
    // As StartPlayout leaves it: the channel does not play without its device.
    owner.channel()->StopPlayout();
    background_playout_channels_.erase(channel);
    shared_->SetLastError(10028, kTraceError, "StartPlayout() failed to start playout");
    RTC_LOG(LS_WARNING) << "StartPlayout" << ": " << "StartPlayout() failed to start playout";
    return -1;
  }
  return 0;
}

bool VoEBaseImpl::IsPlaying(int channel) {
  if (!CheckInitialized()) return false;
  voe::VoiceChannelOwner owner = Locate(channel, LocateMessage("IsPlaying").c_str());
  return owner.channel() && owner.channel()->Playing();
}

int VoEBaseImpl::StopPlayout(int channel) {
  rtc::CritScope lock(shared_->crit_sec());
  if (!CheckInitialized()) return -1;
  voe::VoiceChannelOwner owner = Locate(channel, LocateMessage("StopPlayout").c_str());
  if (!owner.channel()) return -1;
  if (owner.channel()->StopPlayout() != 0) {
    RTC_LOG(LS_WARNING) << "StopPlayout" << ": "
                        << "StopPlayout() failed to stop playout for channel " << channel;
  }
  if (!owner.channel()->Playing()) background_playout_channels_.erase(channel);
  return StopPlayoutDeviceUnlessNeeded();
}

int VoEBaseImpl::StartRecordingDevice() {
  AudioDeviceModuleImpl* adm = shared_->audio_device();
  if (!adm->RecordingIsInitialized() && !adm->Recording()) {
    const int64_t start = rtc::TimeMillis();
    const int result = adm->InitRecording() == 0 ? 0 : -1;
    adm->ReportAudioDevicePeriod(kPeriodInitRecording, result, rtc::TimeMillis() - start);
    if (result != 0) {
      RTC_LOG(LS_ERROR) << "StartSend" << ": " << "Failed to initialize recording";
      return -1;
    }
  }
  if (!adm->Recording()) {
    const int64_t start = rtc::TimeMillis();
    const int result = adm->StartRecording() == 0 ? 0 : -1;
    adm->ReportAudioDevicePeriod(kPeriodStartRecording, result, rtc::TimeMillis() - start);
    if (result != 0) {
      RTC_LOG(LS_ERROR) << "StartSend" << ": " << "Failed to start recording";
      return -1;
    }
  }
  return 0;
}

int VoEBaseImpl::StartSend(int channel) {
  rtc::CritScope lock(shared_->crit_sec());
  if (!CheckInitialized()) return -1;
  ReinitAec();
  voe::VoiceChannelOwner owner = Locate(channel, LocateMessage("StartSend").c_str());
  if (!owner.channel()) return -1;
  if (owner.channel()->Sending()) return 0;
  if (StartRecordingDevice() != 0) {
    shared_->SetLastError(10028, kTraceError, "StartSend() failed to start recording");
    RTC_LOG(LS_WARNING) << "StartSend" << ": " << "StartSend() failed to start recording";
    return -1;
  }
  // A channel playing in the background needs the playout device from the
  // first send on; the send goes on without it.
  if (!background_playout_channels_.empty() && StartPlayoutDevice() != 0) {
    shared_->SetLastError(10028, kTraceWarning, "StartSend() failed to start playout");
  }
  return owner.channel()->StartSend();
}

int VoEBaseImpl::StartSendWithEncoding(int channel, bool encode) {
  if (StartSend(channel) != 0) return -1;
  voe::VoiceChannelOwner owner = shared_->channel_manager().GetChannel(channel);
  if (!owner.channel()) return -1;
  const CodecInst codec = {96, "audio", 16000, 320, 1, 0};
  return owner.channel()->EnableEncodingWithCodec(encode, codec);
}

int VoEBaseImpl::StopSend(int channel) {
  rtc::CritScope lock(shared_->crit_sec());
  if (!CheckInitialized()) return -1;
  voe::VoiceChannelOwner owner = Locate(channel, LocateMessage("StopSend").c_str());
  if (!owner.channel()) return -1;
  owner.channel()->StopSend();
  if (shared_->NumOfSendingChannels() == 0 && !shared_->transmit_mixer()->IsRecordingMicrophone()) {
    if (shared_->audio_device()->StopRecording() != 0) {
      shared_->SetLastError(10030, kTraceError, "StopSend() failed to stop recording");
      return -1;
    }
    shared_->transmit_mixer()->StopSend();
  }
  return background_playout_channels_.empty() ? 0 : StopPlayoutDeviceUnlessNeeded();
}

bool VoEBaseImpl::IsSending(int channel) {
  if (!CheckInitialized()) return false;
  voe::VoiceChannelOwner owner = Locate(channel, LocateMessage("IsSending").c_str());
  return owner.channel() && owner.channel()->Sending();
}

int VoEBaseImpl::GetVersion(char version[1024]) {
  if (version == nullptr) {
    shared_->SetLastError(8005, kTraceError);
    return -1;
  }
  memcpy(version, kVersion, sizeof(kVersion));  // With its terminating zero.
  return 0;
}

int VoEBaseImpl::LastError() { return shared_->statistics().LastError(); }

int VoEBaseImpl::AssociateSendChannel(int channel, int accociate_send_channel) {
  rtc::CritScope lock(shared_->crit_sec());
  if (!CheckInitialized()) return -1;
  voe::VoiceChannelOwner owner = Locate(channel, "AssociateSendChannel() failed to locate channel");
  if (!owner.channel()) return -1;
  voe::VoiceChannelOwner send_owner =
      Locate(accociate_send_channel, "AssociateSendChannel() failed to locate accociate_send_channel");
  if (!send_owner.channel()) return -1;
  owner.channel()->SetSendAssociation(send_owner);
  return 0;
}

int32_t VoEBaseImpl::RecordedDataIsAvailable(const void* audio_samples, size_t samples_per_channel,
                                             size_t /*bytes_per_sample*/, size_t num_channels,
                                             uint32_t samples_per_sec, uint32_t total_delay_ms,
                                             int32_t clock_drift, uint32_t current_mic_level,
                                             bool key_pressed, uint32_t& /*new_mic_level*/) {
  uint32_t max_volume = 0;
  uint16_t voe_mic_level = 0;
  if (current_mic_level != 0 && shared_->audio_device()->MaxMicrophoneVolume(&max_volume) == 0 &&
      max_volume != 0) {
    uint32_t level = (current_mic_level * 255 + max_volume / 2) / max_volume;
    if (level > 255) {
      // A device level beyond the device's own maximum.
      level = 255;
      max_volume = current_mic_level;
    }
    voe_mic_level = static_cast<uint16_t>(level);
  }
  TransmitMixer* transmit_mixer = shared_->transmit_mixer();
  transmit_mixer->PrepareDemux(audio_samples, samples_per_channel, num_channels, samples_per_sec,
                               static_cast<uint16_t>(total_delay_ms), clock_drift, voe_mic_level,
                               key_pressed);
  transmit_mixer->DistributeToChannels();
  const uint32_t new_voe_mic_level = transmit_mixer->CaptureLevel();
  if (new_voe_mic_level == voe_mic_level) return 0;
  return static_cast<int32_t>((new_voe_mic_level * max_volume + 127) / 255);
}

AudioFrame* VoEBaseImpl::GetPublishAudioFrame() {
  return const_cast<AudioFrame*>(&shared_->transmit_mixer()->GetPublishAudioFrame());
}

AudioFrame* VoEBaseImpl::GetCaptureTapAudioFrame() {
  return const_cast<AudioFrame*>(&shared_->transmit_mixer()->GetCaptureTapAudioFrame());
}

void VoEBaseImpl::SetExternalPcmRecording(bool enable) {
  shared_->transmit_mixer()->SetExternalPcmRecording(enable);
}

int32_t VoEBaseImpl::NeedMorePlayData(size_t samples_per_channel, size_t /*bytes_per_sample*/,
                                      size_t num_channels, uint32_t samples_per_sec,
                                      void* audio_samples, size_t& samples_written,
                                      int64_t* elapsed_time_ms, int64_t* ntp_time_ms) {
  GetPlayoutData(static_cast<int>(samples_per_sec), num_channels, samples_per_channel, true,
                 audio_samples, elapsed_time_ms, ntp_time_ms);
  samples_written = audio_frame_.samples_per_channel_;
  return 0;
}

void VoEBaseImpl::PushCaptureData(int voe_channel, const void* audio_data, int bits_per_sample,
                                  int sample_rate, size_t number_of_channels,
                                  size_t number_of_frames) {
  // The channel reads 16-bit samples: a block of another size would be read
  // past its end.
  if (bits_per_sample != 16) {
    if (!push_refusal_logged_.exchange(true))
      RTC_LOG(LS_ERROR) << "PushCaptureData: " << bits_per_sample
                        << "-bit samples refused, the channel encodes 16-bit PCM";
    return;
  }
  voe::VoiceChannelOwner owner = shared_->channel_manager().GetChannel(voe_channel);
  voe::Channel* channel_ptr = owner.channel();
  if (channel_ptr && channel_ptr->Sending()) {
    channel_ptr->EncodePushedAudio(static_cast<const int16_t*>(audio_data), sample_rate,
                                   number_of_frames, number_of_channels);
  }
}

void VoEBaseImpl::PullPlayoutPcm(int /*bits_per_sample*/, int sample_rate,
                                 size_t number_of_channels, size_t number_of_frames,
                                 void* audio_data, int64_t* elapsed_time_ms,
                                 int64_t* ntp_time_ms) {
  GetPlayoutData(sample_rate, number_of_channels, number_of_frames, false, audio_data,
                 elapsed_time_ms, ntp_time_ms);
}

void VoEBaseImpl::GetPlayoutData(int sample_rate, size_t number_of_channels,
                                 size_t /*number_of_frames*/, bool feed_data_to_apm,
                                 void* audio_data, int64_t* elapsed_time_ms,
                                 int64_t* ntp_time_ms) {
  OutputMixer* output_mixer = shared_->output_mixer();
  output_mixer->MixActiveChannels();
  output_mixer->DoOperationsOnCombinedSignal(feed_data_to_apm);
  output_mixer->GetMixedAudio(sample_rate, number_of_channels, &audio_frame_);
  const size_t count = audio_frame_.samples_per_channel_ * audio_frame_.num_channels_;
  if (audio_frame_.muted()) {
    memset(audio_data, 0, count * sizeof(int16_t));
  } else {
    memcpy(audio_data, audio_frame_.data(), count * sizeof(int16_t));
  }
  *elapsed_time_ms = audio_frame_.elapsed_time_ms_;
  *ntp_time_ms = audio_frame_.ntp_time_ms_;
}

void VoEBaseImpl::OnErrorIsReported(ErrorCode error) {
  int error_code = 0;
  if (error == kPlayoutError) {
    error_code = 10019;
    RTC_LOG(LS_ERROR) << "OnErrorIsReported" << ": " << "VE_RUNTIME_PLAY_ERROR";
  } else if (error == kRecordingError) {
    error_code = 10020;
    RTC_LOG(LS_ERROR) << "OnErrorIsReported" << ": " << "VE_RUNTIME_REC_ERROR";
  }
  rtc::CritScope lock(&callback_lock_);
  if (voice_engine_observer_) voice_engine_observer_->CallbackOnError(-1, error_code);
}

void VoEBaseImpl::OnWarningIsReported(WarningCode warning) {
  int warning_code = 0;
  if (warning == kPlayoutWarning) {
    warning_code = 8098;
    RTC_LOG(LS_WARNING) << "OnWarningIsReported" << ": " << "VE_RUNTIME_PLAY_WARNING";
  } else if (warning == kRecordingWarning) {
    warning_code = 8099;
    RTC_LOG(LS_WARNING) << "OnWarningIsReported" << ": " << "VE_RUNTIME_REC_WARNING";
  }
  rtc::CritScope lock(&callback_lock_);
  if (voice_engine_observer_) voice_engine_observer_->CallbackOnError(-1, warning_code);
}

}  // namespace webrtc
