#include "webrtc/voice_engine/voice_shared_data.h"

#include <atomic>

#include "webrtc/voice_engine/channel.h"

namespace webrtc {
namespace voe {
namespace {

std::atomic<uint32_t> instance_counter{0};

}  // namespace

VoiceSharedData::VoiceSharedData()
    : instance_id_(++instance_counter),
      channel_manager_(instance_id_),
      statistics_(instance_id_),
      process_thread_(ProcessThread::Create("VoiceProcessThread")),
      encoder_queue_(new rtc::TaskQueue("AudioEncoderQueue", rtc::TaskQueue::NORMAL)) {
  Trace::CreateTrace();
  output_mixer_ = OutputMixer::Create(instance_id_);
  if (output_mixer_) output_mixer_->SetEngineInformation(&statistics_);
  transmit_mixer_ = TransmitMixer::Create(instance_id_);
  if (transmit_mixer_) {
    transmit_mixer_->SetEngineInformation(process_thread_.get(), &statistics_, &channel_manager_);
  }
}

VoiceSharedData::~VoiceSharedData() {
  output_mixer_.reset();
  transmit_mixer_.reset();
  audio_device_ = nullptr;
  process_thread_->Stop();
  Trace::ReturnTrace();
  encoder_queue_.reset();
  process_thread_.reset();
}

void VoiceSharedData::set_audio_device(
    const rtc::scoped_refptr<AudioDeviceModuleImpl>& audio_device) {
  audio_device_ = audio_device;
}

void VoiceSharedData::set_audio_processing(AudioProcessing* audio_processing) {
  audio_processing_ = audio_processing;
  transmit_mixer_->SetAudioProcessingModule(audio_processing);
  output_mixer_->SetAudioProcessingModule(audio_processing);
}

int VoiceSharedData::NumOfSendingChannels() {
  int count = 0;
  for (VoiceChannelIterator it(&channel_manager_); it.IsValid(); it.Increment()) {
    if (it.GetChannel()->Sending()) ++count;
  }
  return count;
}

int VoiceSharedData::NumOfPlayingChannels() {
  int count = 0;
  for (VoiceChannelIterator it(&channel_manager_); it.IsValid(); it.Increment()) {
    if (it.GetChannel()->Playing()) ++count;
  }
  return count;
}

void VoiceSharedData::SetLastError(int32_t error) const { statistics_.SetLastError(error); }

void VoiceSharedData::SetLastError(int32_t error, TraceLevel level) const {
  statistics_.SetLastError(error, level);
}

void VoiceSharedData::SetLastError(int32_t error, TraceLevel level, const char* message) const {
  statistics_.SetLastError(error, level, message);
}

}  // namespace voe
}  // namespace webrtc
