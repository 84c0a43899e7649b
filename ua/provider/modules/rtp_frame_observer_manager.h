#ifndef UA_PROVIDER_MODULES_RTP_FRAME_OBSERVER_MANAGER_H_
#define UA_PROVIDER_MODULES_RTP_FRAME_OBSERVER_MANAGER_H_

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ua/provider/modules/rtp_frame_observer.h"
#include "ua/provider/modules/stream_changed_observer.h"
#include "ua/provider/modules/video_sink_adapter.h"
#include "webrtc/api/mediastreaminterface.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

class PCClientManager;

// Puts a frame observer on every received video track, fed the track's
// decoded frames by a video sink adapter labelled with the track's ids, and
// takes it off when the track goes. SignalingThread only; the adapters are
// registered and unregistered on the worker thread.
class RtpFrameObserverManager : public StreamChangedObserver {
 public:
  using VideoTrackFinder =
      std::function<rtc::scoped_refptr<webrtc::VideoTrackInterface>(const StreamTrackTuple&)>;

  // An empty finder stands for a missing media provider. The observers
  // report to `listener` on `signaling_thread` while `alive` is; `worker`
  // null registers on the caller's thread.
  RtpFrameObserverManager(rtc::scoped_refptr<PCClientManager> clients, VideoTrackFinder find_track,
                          ProviderEventListener* listener, rtc::Thread* signaling_thread,
                          rtc::Thread* worker, std::shared_ptr<rtc::PendingTaskSafetyFlag> alive);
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

  struct Entry {
    rtc::scoped_refptr<webrtc::VideoTrackInterface> track;
    std::shared_ptr<RtpFrameObserver> observer;
    std::unique_ptr<VideoSinkAdapter> adapter;
  };

  rtc::scoped_refptr<PCClientManager> clients_;
  const VideoTrackFinder find_track_;
  ProviderEventListener* const listener_;
  rtc::Thread* const signaling_thread_;
  rtc::Thread* const worker_;
  const std::shared_ptr<rtc::PendingTaskSafetyFlag> alive_;
  // By the tuple's text.
  std::map<std::string, Entry> entries_;
};

#endif  // UA_PROVIDER_MODULES_RTP_FRAME_OBSERVER_MANAGER_H_
