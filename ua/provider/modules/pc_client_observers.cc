/*
 * Carries results from a peer connection back to the PC client that asked for them, and makes the
 * DTLS key type uniform. Each observer stores the client's link weakly along with the type, SDP or
 * invoke id its request had, since the WebRTC callbacks do not bring these back. On a callback the
 * link is locked, and the result is forwarded if the client is still there and dropped otherwise.
 */
#include "ua/provider/modules/pc_client_observers.h"

#include <memory>
#include <utility>

#include "webrtc/rtc_base/logging.h"

namespace {

// The client behind |link|, or null (logged) once it is gone.
PCClient* Reach(const std::weak_ptr<PCClient*>& link) {
  std::shared_ptr<PCClient*> client = link.lock();
  // There are two ways to be gone: the link itself has expired, or it is still held by someone but
  // its pointer has been set to null.
  if (!client || !*client) {
    RTC_LOG(LS_INFO) << "pc client dying, return now";
    return nullptr;
  }
  return *client;
}

}  // namespace

SessionCreateObserver::SessionCreateObserver(PCClient::Link client,
                                             const std::string& type,
                                             const std::string& invoke_id)
    : client_(client), type_(type), invoke_id_(invoke_id) {}

void SessionCreateObserver::OnSuccess(webrtc::SessionDescriptionInterface* desc) {
  // Owned at once, so the description is deleted when the client is gone; release() hands it on
  // only when there is a client to take it.
  std::unique_ptr<webrtc::SessionDescriptionInterface> owned(desc);
  if (PCClient* client = Reach(client_))
    client->OnCreateSessionSuccess(invoke_id_, type_, owned.release());
}

void SessionCreateObserver::OnFailure(const std::string& error) {
  if (PCClient* client = Reach(client_))
    client->OnCreateSessionFailed(invoke_id_, type_, error);
}

SessionSetObserver::SessionSetObserver(PCClient::Link client,
                                       const std::string& type,
                                       const std::string& sdp,
                                       const std::string& invoke_id)
    : client_(client), type_(type), sdp_(sdp), invoke_id_(invoke_id) {}

void SessionSetObserver::OnSuccess() {
  if (PCClient* client = Reach(client_))
    client->OnSetSessionSuccess(invoke_id_, type_, sdp_);
}

void SessionSetObserver::OnFailure(const std::string& error) {
  if (PCClient* client = Reach(client_))
    client->OnSetSessionFailed(invoke_id_, type_, error, sdp_);
}

LoggingSetObserver::LoggingSetObserver(PCClient::Link client)
    : client_(client) {}

void LoggingSetObserver::OnSuccess() {
  RTC_LOG(LS_INFO) << "OnSuccess";
}

void LoggingSetObserver::OnFailure(const std::string& error) {
  RTC_LOG(LS_INFO) << "OnFailure " << error;
  // Locks the link itself instead of using Reach: an observer made without a client is a normal
  // case here and should not log a dying client.
  std::shared_ptr<PCClient*> client = client_.lock();
  if (client && *client)
    (*client)->OnRemoteAnswerRefused(error);
}

// The lambda captures a weak pointer, so a pending statistics request does not keep the link
// alive.
PCClientStatsObserver::PCClientStatsObserver(PCClient::Link client)
    : callback_([link = std::weak_ptr<PCClient*>(client)](
                    std::vector<CollectedStatsReport> reports) {
        if (PCClient* target = Reach(link))
          target->OnCollectStats(std::move(reports));
      }) {}

void PCClientStatsObserver::OnComplete(const webrtc::StatsReports& reports) {
  callback_.OnComplete(reports);
}

rtc::KeyParams DtlsIdentityKeyParams() {
  return rtc::KeyParams::ECDSA(rtc::EC_NIST_P256);
}

CertificateGeneratorAdapter::CertificateGeneratorAdapter(
    rtc::Thread* signaling_thread,
    rtc::Thread* worker_thread)
    : rtc::RTCCertificateGenerator(signaling_thread, worker_thread) {}

// The requested key is ignored, while the expiry and the callback pass through unchanged. The call
// names the base class because an unqualified one would come back to this override and recurse.
void CertificateGeneratorAdapter::GenerateCertificateAsync(
    const rtc::KeyParams& /*key_params*/,
    const std::optional<uint64_t>& expires_ms,
    const rtc::scoped_refptr<rtc::RTCCertificateGeneratorCallback>& callback) {
  rtc::RTCCertificateGenerator::GenerateCertificateAsync(DtlsIdentityKeyParams(),
                                                         expires_ms, callback);
}
