#ifndef WEBRTC_VOICE_ENGINE_VOICE_SHARED_DATA_H_
#define WEBRTC_VOICE_ENGINE_VOICE_SHARED_DATA_H_

#include <stdint.h>

#include <memory>

#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/rtc_base/task_queue.h"
#include "webrtc/system_wrappers/include/process_thread.h"
#include "webrtc/system_wrappers/include/trace.h"
#include "webrtc/voice_engine/output_mixer.h"
#include "webrtc/voice_engine/transmit_mixer.h"
#include "webrtc/voice_engine/voice_channel_manager.h"
#include "webrtc/voice_engine/voice_statistics.h"

namespace webrtc {
namespace voe {

// What every interface of one engine shares: its instance id (1 for the
// first engine of the process), the API lock, the channel registry, the
// last error, the audio device module, both mixers, the process thread
// "VoiceProcessThread" and the encoder queue "AudioEncoderQueue".
class VoiceSharedData {
 public:
  VoiceSharedData();
  ~VoiceSharedData();
  VoiceSharedData(const VoiceSharedData&) = delete;
  VoiceSharedData& operator=(const VoiceSharedData&) = delete;

  uint32_t instance_id() const { return instance_id_; }
  rtc::CriticalSection* crit_sec() { return &api_lock_; }
  VoiceChannelManager& channel_manager() { return channel_manager_; }
  VoiceStatistics& statistics() { return statistics_; }
  AudioDeviceModuleImpl* audio_device() { return audio_device_.get(); }
  // Holds a reference on the new module and releases the old one.
  void set_audio_device(const rtc::scoped_refptr<AudioDeviceModuleImpl>& audio_device);
  AudioProcessing* audio_processing() { return audio_processing_; }
  // Hands the module (may be null) to both mixers.
  void set_audio_processing(AudioProcessing* audio_processing);
  TransmitMixer* transmit_mixer() { return transmit_mixer_.get(); }
  OutputMixer* output_mixer() { return output_mixer_.get(); }
  ProcessThread* process_thread() { return process_thread_.get(); }
  rtc::TaskQueue* encoder_queue() { return encoder_queue_.get(); }

  // Counts of the channels whose flag is set now.
  int NumOfSendingChannels();
  int NumOfPlayingChannels();

  // Store the code; the second and third trace it first on the engine id.
  void SetLastError(int32_t error) const;
  void SetLastError(int32_t error, TraceLevel level) const;
  void SetLastError(int32_t error, TraceLevel level, const char* message) const;

 private:
  const uint32_t instance_id_;
  rtc::CriticalSection api_lock_;
  VoiceChannelManager channel_manager_;
  VoiceStatistics statistics_;
  rtc::scoped_refptr<AudioDeviceModuleImpl> audio_device_;
  AudioProcessing* audio_processing_ = nullptr;
  std::unique_ptr<OutputMixer> output_mixer_;
  std::unique_ptr<TransmitMixer> transmit_mixer_;
  std::unique_ptr<ProcessThread> process_thread_;
  std::unique_ptr<rtc::TaskQueue> encoder_queue_;
};

}  // namespace voe
}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_VOICE_SHARED_DATA_H_
