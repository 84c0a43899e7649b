#ifndef UA_PROVIDER_MODULES_PC_EVENT_LISTENER_H_
#define UA_PROVIDER_MODULES_PC_EVENT_LISTENER_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

class InvokeContextManager;
class PCClient;
class ProviderEventListener;
class SignalClient;
struct CollectedStatsReport;
struct RelayAllocationInfo;

// Receives the events of every PC client (SignalingThread): gathered
// candidates become trickle requests, connection states and statistics go
// on to the provider event listener.
class PCEventListener : public rtc::RefCountInterface {
 public:
  PCEventListener(ProviderEventListener* listener,
                  rtc::scoped_refptr<InvokeContextManager> invoke_contexts,
                  rtc::scoped_refptr<SignalClient> signal_client);

  // Stream and track changes are only logged.
  void OnAddStream(PCClient* client, const std::string& stream_label);
  void OnRemoveStream(PCClient* client, const std::string& stream_label);
  void OnAudioTrackAdded(PCClient* client, const std::string& track_label,
                         const std::string& stream_label);
  void OnAudioTrackRemoved(PCClient* client, const std::string& track_label,
                           const std::string& stream_label);
  void OnVideoTrackAdded(PCClient* client, const std::string& track_label,
                         const std::string& stream_label);
  void OnVideoTrackRemoved(PCClient* client, const std::string& track_label,
                           const std::string& stream_label);
  // |state| is passed on as the peer connection numbers it.
  void OnIceConnectionChange(PCClient* client, int state);
  // The end of gathering: a trickle request marked completed.
  void OnIceGatheringComplete(PCClient* client, const std::string& json);
  void OnIceCandidate(PCClient* client, const std::string& candidate_json);
  void OnAllocation(PCClient* client, const RelayAllocationInfo& allocation);
  // The peer connection refused the server's answer to the publish offer:
  // reported as an error 0x01010112.
  void OnRemoteAnswerRefused(PCClient* client, const std::string& error);
  void OnCollectStats(const std::string& call_id,
                      const std::vector<CollectedStatsReport>* reports);
  void OnLiveStreamingTrackAdded(const std::string& call_id,
                                 const std::string& stream_label,
                                 const std::string& track_label);
  // A live pull status: 403, 404 and 611 have codes of their own, anything
  // else is 0x01070006; reported through OnError.
  void OnLiveStreamingError(const std::string& call_id,
                            int32_t status,
                            const std::string& message);

 protected:
  ~PCEventListener() override;

 private:
  void LogTrack(const char* what, PCClient* client,
                const std::string& track_label,
                const std::string& stream_label);
  void SendTrickle(PCClient* client, bool completed, const std::string& text);

  ProviderEventListener* const listener_;
  const rtc::scoped_refptr<InvokeContextManager> invoke_contexts_;
  const rtc::scoped_refptr<SignalClient> signal_client_;
};

#endif  // UA_PROVIDER_MODULES_PC_EVENT_LISTENER_H_
