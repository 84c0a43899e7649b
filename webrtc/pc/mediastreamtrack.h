#ifndef WEBRTC_PC_MEDIASTREAMTRACK_H_
#define WEBRTC_PC_MEDIASTREAMTRACK_H_

#include <string>

#include "webrtc/api/notifier.h"

namespace webrtc {

// What audio and video tracks share: id, enabled flag and state, with
// change notification.
template <typename T>
class MediaStreamTrack : public Notifier<T> {
 public:
  typedef typename T::TrackState TypedTrackState;

  std::string id() const override { return id_; }
  bool enabled() const override { return enabled_; }
  bool set_enabled(bool enable) override {
    bool changed = enabled_ != enable;
    enabled_ = enable;
    if (changed)
      Notifier<T>::FireOnChanged();
    return changed;
  }
  MediaStreamTrackInterface::TrackState state() const override {
    return state_;
  }

 protected:
  explicit MediaStreamTrack(const std::string& id) : id_(id) {}

  // Whether the state changed; observers are told when it did.
  bool set_state(MediaStreamTrackInterface::TrackState new_state) {
    bool changed = state_ != new_state;
    state_ = new_state;
    if (changed)
      Notifier<T>::FireOnChanged();
    return changed;
  }

 private:
  const std::string id_;
  bool enabled_ = true;
  MediaStreamTrackInterface::TrackState state_ =
      MediaStreamTrackInterface::kLive;
};

}  // namespace webrtc

#endif  // WEBRTC_PC_MEDIASTREAMTRACK_H_
