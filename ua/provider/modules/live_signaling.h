#ifndef UA_PROVIDER_MODULES_LIVE_SIGNALING_H_
#define UA_PROVIDER_MODULES_LIVE_SIGNALING_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "ua/provider/modules/thread_proxy.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

class HttpClient;
class InvokeContextManager;
class PCClientManager;
class ProviderEventListener;
class StreamChangedNotifier;
namespace rtc {
class Thread;
}  // namespace rtc

// Pulls one live stream by a plain HTTP offer/answer exchange: the live
// client's offer is posted as one JSON request from a thread of its own, the
// answer is applied on the SignalingThread, errors are reported.
class LiveSignaling {
 public:
  LiveSignaling(ProviderEventListener* listener,
                rtc::scoped_refptr<PCClientManager> pc_client_manager,
                rtc::scoped_refptr<InvokeContextManager> invoke_contexts,
                StreamChangedNotifier* stream_changed_notifier);
  LiveSignaling(const LiveSignaling&) = delete;
  LiveSignaling& operator=(const LiveSignaling&) = delete;
  virtual ~LiveSignaling();

  // Posts |offer| for |pull_stream_url| under |key|; |mode| is not sent (the
  // request always asks for "live").
  virtual void SendOffer(const std::string& key,
                         const std::string& offer,
                         const std::string& pull_stream_url,
                         const std::string& mode);
  // Aborts the request under way; answers of earlier requests are dropped.
  virtual void Stop();

  const std::string& GetCallId() const { return call_id_; }
  void SetCallId(const std::string& call_id) { call_id_ = call_id; }
  // The live client's first video track: announced through the notifier.
  void OnTrackAdded(const std::string& call_id,
                    const std::string& stream_label,
                    const std::string& track_label);
  void OnLiveStreamingTrackAdded(const std::string& call_id,
                                 const std::string& stream_label,
                                 const std::string& track_label) {
    OnTrackAdded(call_id, stream_label, track_label);
  }

  // The request body: compact JSON, members sorted, a line feed at the end.
  static std::string OfferBody(const std::string& offer,
                               const std::string& pull_stream_url);

 private:
  // SignalingThread.
  void OnResponse(uint64_t generation,
                  const std::string& key,
                  int32_t status,
                  const std::string& body);
  void ProcessAnswer(const std::string& key, const std::string& sdp);

  ProviderEventListener* const listener_;
  const rtc::scoped_refptr<PCClientManager> pc_client_manager_;
  const rtc::scoped_refptr<InvokeContextManager> invoke_contexts_;
  StreamChangedNotifier* const stream_changed_notifier_;
  std::string call_id_;
  std::shared_ptr<ThreadProxy> signaling_proxy_;

  rtc::Mutex mutex_;
  std::string current_invoke_id_ RTC_GUARDED_BY(mutex_);
  // The request under way, aborted by Stop; each request has its own client,
  // so a stop never cuts short the requests that follow it.
  std::shared_ptr<HttpClient> request_ RTC_GUARDED_BY(mutex_);
  // Bumped by Stop: answers of older requests are dropped.
  uint64_t generation_ RTC_GUARDED_BY(mutex_) = 0;

  std::unique_ptr<rtc::Thread> request_thread_;
};

#endif  // UA_PROVIDER_MODULES_LIVE_SIGNALING_H_
