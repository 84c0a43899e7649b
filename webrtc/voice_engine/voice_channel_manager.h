#ifndef WEBRTC_VOICE_ENGINE_VOICE_CHANNEL_MANAGER_H_
#define WEBRTC_VOICE_ENGINE_VOICE_CHANNEL_MANAGER_H_

#include <stdint.h>

#include <atomic>
#include <vector>

#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/voice_engine/capture_channel_list.h"
#include "webrtc/voice_engine/include/voe_base.h"
#include "webrtc/voice_engine/voice_channel_owner.h"

namespace webrtc {
namespace voe {

// The registry of one engine's channels, in creation order. Ids come from a
// counter (0, 1, ...); each new channel gets a random local SSRC. The lock
// guards the list only: lookups hand out a handle, and channels are always
// terminated outside the lock.
class VoiceChannelManager : public CaptureChannelList {
 public:
  explicit VoiceChannelManager(uint32_t instance_id);
  ~VoiceChannelManager() override;
  VoiceChannelManager(const VoiceChannelManager&) = delete;
  VoiceChannelManager& operator=(const VoiceChannelManager&) = delete;

  // A new channel (not yet given the engine or initialised).
  VoiceChannelOwner CreateChannel(const ChannelConfig& config);
  // The channel with that id, or a handle holding none.
  VoiceChannelOwner GetChannel(int32_t channel_id);
  // Clears every other channel's association with it, terminates it and
  // drops the registry's handle; other holders keep the object alive.
  void DestroyChannel(int32_t channel_id);
  // Terminates and drops every channel.
  void DestroyAllChannels();
  // The channels now registered (a snapshot; each handle holds its channel).
  std::vector<VoiceChannelOwner> Snapshot() const;

  void ForEachCaptureChannel(const std::function<bool(CaptureChannel&)>& visit) const override;

 private:
  uint32_t NextRandomSsrc();

  const uint32_t instance_id_;
  std::atomic<int32_t> last_channel_id_{-1};
  mutable rtc::CriticalSection lock_;
  std::vector<VoiceChannelOwner> channels_ RTC_GUARDED_BY(lock_);
  // Callers serialise creation (the engine's API lock).
  uint64_t random_state_;
};

// A snapshot of the registry taken at construction.
class VoiceChannelIterator {
 public:
  explicit VoiceChannelIterator(const VoiceChannelManager* channel_manager);
  // The channel at the position, or null past the end.
  Channel* GetChannel();
  bool IsValid() const { return position_ < channels_.size(); }
  void Increment() { ++position_; }

 private:
  std::vector<VoiceChannelOwner> channels_;
  size_t position_ = 0;
};

}  // namespace voe
}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_VOICE_CHANNEL_MANAGER_H_
