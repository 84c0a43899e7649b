#include "webrtc/voice_engine/voice_channel_owner.h"

#include "webrtc/voice_engine/channel.h"

namespace webrtc {
namespace voe {

VoiceChannelOwner::VoiceChannelOwner(Channel* channel) : holder_(new Holder{channel, {1}}) {}

VoiceChannelOwner::VoiceChannelOwner(const VoiceChannelOwner& other) : holder_(other.holder_) {
  holder_->count.fetch_add(1);
}

VoiceChannelOwner& VoiceChannelOwner::operator=(const VoiceChannelOwner& other) {
  if (other.holder_ == holder_) return *this;
  other.holder_->count.fetch_add(1);
  ReleaseHolder();
  holder_ = other.holder_;
  return *this;
}

VoiceChannelOwner::~VoiceChannelOwner() { ReleaseHolder(); }

void VoiceChannelOwner::ReleaseHolder() {
  if (holder_->count.fetch_sub(1) != 1) return;
  delete holder_->channel;
  delete holder_;
}

}  // namespace voe
}  // namespace webrtc
