#ifndef UA_PROVIDER_MODULES_PC_EVENT_LISTENER_H_
#define UA_PROVIDER_MODULES_PC_EVENT_LISTENER_H_

#include <string>
#include <vector>

#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

class InvokeContextManager;
class PCClient;
class ProviderEventListener;
class SignalClient;
struct CollectedStatsReport;

// Receives the events of every PC client (SignalingThread): gathered
// candidates become trickle requests, connection states and statistics go
// on to the provider event listener.
class PCEventListener : public rtc::RefCountInterface {
 public:
  PCEventListener(ProviderEventListener* listener,
                  rtc::scoped_refptr<InvokeContextManager> invoke_contexts,
                  rtc::scoped_refptr<SignalClient> signal_client);

  void OnIceConnectionChange(PCClient* client, int state);
  // The end of gathering: a trickle request marked completed.
  void OnIceGatheringComplete(PCClient* client, const std::string& json);
  void OnIceCandidate(PCClient* client, const std::string& candidate_json);
  void OnCollectStats(const std::string& call_id,
                      const std::vector<CollectedStatsReport>* reports);

 protected:
  ~PCEventListener() override;

 private:
  void SendTrickle(PCClient* client, bool completed, const std::string& text);

  ProviderEventListener* const listener_;
  const rtc::scoped_refptr<InvokeContextManager> invoke_contexts_;
  const rtc::scoped_refptr<SignalClient> signal_client_;
};

#endif  // UA_PROVIDER_MODULES_PC_EVENT_LISTENER_H_
