#ifndef WEBRTC_VOICE_ENGINE_VOICE_CHANNEL_OWNER_H_
#define WEBRTC_VOICE_ENGINE_VOICE_CHANNEL_OWNER_H_

#include <atomic>

namespace webrtc {
namespace voe {

class Channel;

// A counted shared handle of one channel, held by the registry, the
// iterator snapshots and the channel proxies; may hold none. The last
// handle of a channel destroys it. Copies may be made and dropped on any
// thread.
class VoiceChannelOwner {
 public:
  // Takes `channel` (may be null) with a count of 1.
  explicit VoiceChannelOwner(Channel* channel);
  VoiceChannelOwner(const VoiceChannelOwner& other);
  VoiceChannelOwner& operator=(const VoiceChannelOwner& other);
  ~VoiceChannelOwner();

  // The channel, or null.
  Channel* channel() const { return holder_->channel; }

 private:
  struct Holder {
    Channel* channel;
    std::atomic<int> count;
  };
  void ReleaseHolder();

  Holder* holder_;
};

}  // namespace voe
}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_VOICE_CHANNEL_OWNER_H_
