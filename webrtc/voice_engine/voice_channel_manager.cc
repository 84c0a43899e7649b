#include "webrtc/voice_engine/voice_channel_manager.h"

#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/voice_engine/channel.h"

namespace webrtc {
namespace voe {

VoiceChannelManager::VoiceChannelManager(uint32_t instance_id)
    : instance_id_(instance_id), random_state_(static_cast<uint64_t>(rtc::TimeNanos())) {}

VoiceChannelManager::~VoiceChannelManager() = default;

uint32_t VoiceChannelManager::NextRandomSsrc() {
  // xorshift64*: the low 32 bits of the scrambled state.
  uint64_t x = random_state_;
  x ^= x >> 12;
  x ^= x << 25;
  x ^= x >> 27;
  random_state_ = x;
  return static_cast<uint32_t>(x * 1332534557u);
}

VoiceChannelOwner VoiceChannelManager::CreateChannel(const ChannelConfig& config) {
  Channel* channel = nullptr;
  Channel::CreateChannel(channel, ++last_channel_id_, instance_id_, config);
  channel->SetLocalSSRC(NextRandomSsrc());
  VoiceChannelOwner owner(channel);
  rtc::CritScope lock(&lock_);
  channels_.push_back(owner);
  return owner;
}

VoiceChannelOwner VoiceChannelManager::GetChannel(int32_t channel_id) {
  rtc::CritScope lock(&lock_);
  for (const VoiceChannelOwner& owner : channels_) {
    if (owner.channel()->ChannelId() == channel_id) return owner;
  }
  return VoiceChannelOwner(nullptr);
}

std::vector<VoiceChannelOwner> VoiceChannelManager::Snapshot() const {
  rtc::CritScope lock(&lock_);
  return channels_;
}

void VoiceChannelManager::DestroyChannel(int32_t channel_id) {
  VoiceChannelOwner found(nullptr);
  {
    rtc::CritScope lock(&lock_);
    for (auto it = channels_.begin(); it != channels_.end();) {
      Channel* channel = it->channel();
      channel->ClearSendAssociation(channel_id);
      if (channel->ChannelId() == channel_id && !found.channel()) {
        found = *it;
        it = channels_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Outside the lock: terminating waits for the channel's encode tasks.
  if (found.channel()) found.channel()->Terminate();
}

void VoiceChannelManager::DestroyAllChannels() {
  std::vector<VoiceChannelOwner> channels;
  {
    rtc::CritScope lock(&lock_);
    channels.swap(channels_);
  }
  for (const VoiceChannelOwner& owner : channels) owner.channel()->Terminate();
}

void VoiceChannelManager::ForEachCaptureChannel(
    const std::function<bool(CaptureChannel&)>& visit) const {
  for (const VoiceChannelOwner& owner : Snapshot()) {
    if (!visit(*owner.channel())) return;
  }
}

VoiceChannelIterator::VoiceChannelIterator(const VoiceChannelManager* channel_manager)
    : channels_(channel_manager->Snapshot()) {}

Channel* VoiceChannelIterator::GetChannel() {
  return IsValid() ? channels_[position_].channel() : nullptr;
}

}  // namespace voe
}  // namespace webrtc
