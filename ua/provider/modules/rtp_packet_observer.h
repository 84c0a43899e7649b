#ifndef UA_PROVIDER_MODULES_RTP_PACKET_OBSERVER_H_
#define UA_PROVIDER_MODULES_RTP_PACKET_OBSERVER_H_

#include <stdint.h>

#include <memory>
#include <vector>

#include "ua/provider/modules/stream_changed_observer.h"
#include "ua/provider/modules/rtp_track_observers.h"
#include "webrtc/api/rtpreceiverinterface.h"
#include "webrtc/api/rtpsenderinterface.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

class PCClient;
class PCClientManager;
class ProviderEventListener;
namespace rtc {
class Thread;
}  // namespace rtc

// Puts a first-packet observer on the RTP receiver of every track of a
// subscribe connection and on the RTP sender of every track of a publish
// connection, and takes it off when the track goes. SignalingThread only.
class RtpPacketObserver : public StreamChangedObserver {
 public:
  // Reports go to `listener` on `signaling_thread` while `alive` is.
  RtpPacketObserver(rtc::scoped_refptr<PCClientManager> clients, ProviderEventListener* listener,
                    rtc::Thread* signaling_thread,
                    std::shared_ptr<rtc::PendingTaskSafetyFlag> alive);
  RtpPacketObserver(const RtpPacketObserver&) = delete;
  RtpPacketObserver& operator=(const RtpPacketObserver&) = delete;

  void OnTrackAdded(const StreamTrackTuple& tuple, uint32_t media_type,
                    const StreamChangeInfo* info) override;
  void OnTrackRemoved(const StreamTrackTuple& tuple, uint32_t media_type,
                      const StreamChangeInfo* info) override;

  void SetRtpReceiverObserver(const StreamTrackTuple& tuple, const LogTimeStamp& start,
                              const std::string& invoke_id);
  void UnsetRtpReceiverObserver(const StreamTrackTuple& tuple);
  void SetRtpSenderObserver(const StreamTrackTuple& tuple, const LogTimeStamp& start,
                            const std::string& invoke_id);
  void UnsetRtpSenderObserver(const StreamTrackTuple& tuple);

  // Takes every observer off the receiver or sender it was put on. The
  // owner calls it before the connections go: a sender outlives its channel
  // only as long as something holds it, and its observer must be off first.
  void DetachAll();

  // The observers made and not yet unset (for tests).
  size_t receiver_observer_count() const { return receivers_.size(); }
  size_t sender_observer_count() const { return senders_.size(); }

 protected:
  // Detaches them all (they hold it without a reference).
  ~RtpPacketObserver() override;

 private:
  template <typename Observer, typename Endpoint>
  struct Installed {
    rtc::scoped_refptr<Observer> observer;
    rtc::scoped_refptr<Endpoint> endpoint;
  };
  using InstalledReceiver = Installed<RtpReceiverObserver, webrtc::RtpReceiverInterface>;
  using InstalledSender = Installed<RtpSenderObserver, webrtc::RtpSenderInterface>;

  template <typename Endpoint>
  struct Side;
  static const Side<webrtc::RtpReceiverInterface> kReceivers;
  static const Side<webrtc::RtpSenderInterface> kSenders;

  // The tuple's receiver or sender, or null with its warning.
  template <typename Endpoint>
  rtc::scoped_refptr<Endpoint> FindEndpoint(const StreamTrackTuple& tuple,
                                            const Side<Endpoint>& side,
                                            const char* operation_text) const;
  template <typename Observer, typename Endpoint>
  void Install(const Side<Endpoint>& side, const StreamTrackTuple& tuple,
               const LogTimeStamp& start, const std::string& invoke_id,
               std::vector<Installed<Observer, Endpoint>>* list);
  template <typename Observer, typename Endpoint>
  void Uninstall(const Side<Endpoint>& side, const StreamTrackTuple& tuple,
                 std::vector<Installed<Observer, Endpoint>>* list);
  // Takes the observers of calls whose client is gone off their receivers
  // and senders: a leave ends its calls without removing their tracks.
  void DropObserversOfEndedCalls();
  // The client of the tuple's call, or null with the warning.
  PCClient* FindClient(const StreamTrackTuple& tuple, const char* suffix) const;
  bool CheckChange(const StreamTrackTuple& tuple, uint32_t media_type,
                   const StreamChangeInfo* info, PCClient** client) const;
  RtpTrackReportTarget Target(const StreamTrackTuple& tuple, const LogTimeStamp& start,
                              const std::string& invoke_id) const;

  rtc::scoped_refptr<PCClientManager> clients_;
  ProviderEventListener* const listener_;
  rtc::Thread* const signaling_thread_;
  const std::shared_ptr<rtc::PendingTaskSafetyFlag> alive_;
  std::vector<InstalledReceiver> receivers_;
  std::vector<InstalledSender> senders_;
};

#endif  // UA_PROVIDER_MODULES_RTP_PACKET_OBSERVER_H_
