#ifndef UA_PROVIDER_MODULES_CREATE_SDP_LISTENER_H_
#define UA_PROVIDER_MODULES_CREATE_SDP_LISTENER_H_

#include <memory>
#include <string>
#include <vector>

#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

class InvokeContextManager;
class LiveSignaling;
class ProviderEventListener;
class SignalClient;

// Receives the local offers and answers of the PC clients (SignalingThread):
// a publish offer goes out as the publish request, a subscribe answer as the
// answer request, both with redundant audio offered; a live pull offer goes to
// the live signalling. Failures are reported with the SDK's invoke id.
class CreateSdpListener : public rtc::RefCountInterface {
 public:
  CreateSdpListener(ProviderEventListener* listener,
                    rtc::scoped_refptr<InvokeContextManager> invoke_contexts,
                    rtc::scoped_refptr<SignalClient> signal_client,
                    std::shared_ptr<LiveSignaling> live_signaling);

  void OnCreateSdpSuccess(const std::string& invoke_id,
                          const std::string& type,
                          const std::string& call_id,
                          const std::string& sdp);
  void OnCreateSdpFailure(const std::string& invoke_id,
                          const std::string& type,
                          const std::string& call_id,
                          const std::string& error);
  void OnCreateLiveSdpSuccess(const std::string& invoke_id,
                              const std::string& type,
                              const std::string& call_id,
                              const std::string& sdp);
  void OnCreateLiveSdpFailure(const std::string& invoke_id,
                              const std::string& type,
                              const std::string& call_id,
                              const std::string& error);
  void OnLiveStreamingTrackAdded(const std::string& call_id,
                                 const std::string& stream_label,
                                 const std::string& track_label);

 protected:
  ~CreateSdpListener() override;

 private:
  ProviderEventListener* const listener_;
  const rtc::scoped_refptr<InvokeContextManager> invoke_contexts_;
  const rtc::scoped_refptr<SignalClient> signal_client_;
  const std::shared_ptr<LiveSignaling> live_signaling_;
};

// Splits at every |delimiter|; the text after the last one is the final piece.
std::vector<std::string> SplitByDelimiter(const std::string& text,
                                          const std::string& delimiter);
// Makes payload type 127 ("red/8000/1") the first format of every audio
// section; an SDP without one comes out unchanged.
std::string BuildRfc2198Sdp(const std::string& sdp);

#endif  // UA_PROVIDER_MODULES_CREATE_SDP_LISTENER_H_
