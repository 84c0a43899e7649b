#ifndef UA_PROVIDER_MODULES_RTP_FRAME_OBSERVER_MANAGER_H_
#define UA_PROVIDER_MODULES_RTP_FRAME_OBSERVER_MANAGER_H_

#include <stdint.h>

#include <functional>

#include "ua/provider/modules/stream_changed_observer.h"
#include "webrtc/api/mediastreaminterface.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

class PCClientManager;

// Would put a frame observer on every received video track, through a video
// sink adapter that feeds it the track's decoded frames. The adapter is not
// built yet: the checks run and log as they will, and the attachment itself
// is a "not available yet" line that leaves no entry. SignalingThread only.
class RtpFrameObserverManager : public StreamChangedObserver {
 public:
  using VideoTrackFinder =
      std::function<rtc::scoped_refptr<webrtc::VideoTrackInterface>(const StreamTrackTuple&)>;

  // An empty finder stands for a missing media provider.
  RtpFrameObserverManager(rtc::scoped_refptr<PCClientManager> clients, VideoTrackFinder find_track);
  RtpFrameObserverManager(const RtpFrameObserverManager&) = delete;
  RtpFrameObserverManager& operator=(const RtpFrameObserverManager&) = delete;

  void OnTrackAdded(const StreamTrackTuple& tuple, uint32_t media_type,
                    const StreamChangeInfo* info) override;
  void OnTrackRemoved(const StreamTrackTuple& tuple, uint32_t media_type,
                      const StreamChangeInfo* info) override;

 protected:
  ~RtpFrameObserverManager() override;

 private:
  // The received video track of the tuple, or null with its warning;
  // `removing` leaves the publish-connection case silent.
  rtc::scoped_refptr<webrtc::VideoTrackInterface> ReceivedVideoTrack(const StreamTrackTuple& tuple,
                                                                     bool removing) const;

  rtc::scoped_refptr<PCClientManager> clients_;
  const VideoTrackFinder find_track_;
};

#endif  // UA_PROVIDER_MODULES_RTP_FRAME_OBSERVER_MANAGER_H_
