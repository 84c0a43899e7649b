#ifndef UA_PROVIDER_MODULES_STREAM_CHANGED_NOTIFIER_H_
#define UA_PROVIDER_MODULES_STREAM_CHANGED_NOTIFIER_H_

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "ua/provider/modules/publish_config.h"
#include "ua/provider/modules/stream_changed_observer.h"
#include "ua/provider/modules/subscribe_config.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

// Keeps the tracks every call carries and tells the observers, in their
// registration order, which tracks a new configuration adds and removes.
// SignalingThread only.
class StreamChangedNotifier {
 public:
  struct TrackEntry {
    std::string stream_label;
    std::string track_label;
    int32_t media_type;  // 0 audio, 1 video
    bool operator==(const TrackEntry& other) const {
      return stream_label == other.stream_label &&
             track_label == other.track_label && media_type == other.media_type;
    }
  };
  using TrackList = std::vector<TrackEntry>;

  StreamChangedNotifier();
  StreamChangedNotifier(const StreamChangedNotifier&) = delete;
  StreamChangedNotifier& operator=(const StreamChangedNotifier&) = delete;
  ~StreamChangedNotifier();

  // Appends |observer| unless it is registered already.
  void AddObserver(rtc::scoped_refptr<StreamChangedObserver> observer);
  // The enabled audio, then video tracks of every used stream entry.
  void UpdatePublishTracks(const std::string& call_id,
                           const PublishConfig& config,
                           const StreamChangeInfo* info);
  // The audio, then video tracks of every used stream entry.
  void UpdateSubscribeTracks(const std::string& call_id,
                             const SubscribeConfig& config,
                             const StreamChangeInfo* info);
  // Removed tracks first (stored order), then added ones (new order).
  void UpdateTracks(const std::string& call_id,
                    const TrackList& tracks,
                    const StreamChangeInfo* info);
  void NotifyTrackAdded(const StreamTrackTuple& tuple,
                        uint32_t media_type,
                        const StreamChangeInfo* info);
  void NotifyTrackRemoved(const StreamTrackTuple& tuple,
                          uint32_t media_type,
                          const StreamChangeInfo* info);

 private:
  std::vector<rtc::scoped_refptr<StreamChangedObserver>> observers_;
  std::map<std::string, TrackList> tracks_;
};

#endif  // UA_PROVIDER_MODULES_STREAM_CHANGED_NOTIFIER_H_
