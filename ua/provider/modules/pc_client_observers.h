#ifndef UA_PROVIDER_MODULES_PC_CLIENT_OBSERVERS_H_
#define UA_PROVIDER_MODULES_PC_CLIENT_OBSERVERS_H_

#include <string>

#include "ua/provider/modules/pc_client.h"
#include "ua/provider/modules/stats_callback_observer.h"
#include "webrtc/api/jsep.h"
#include "webrtc/rtc_base/rtccertificategenerator.h"
#include "webrtc/rtc_base/sslidentity.h"

// The observers a PC client hands to its peer connection. The peer
// connection keeps each until it calls it; each reaches its client through
// the client's link, so a call after the client is gone reaches nothing.

// Creation of a local offer or answer.
class SessionCreateObserver : public webrtc::CreateSessionDescriptionObserver {
 public:
  SessionCreateObserver(PCClient::Link client,
                        const std::string& type,
                        const std::string& invoke_id);
  // Ownership of |desc| passes here.
  void OnSuccess(webrtc::SessionDescriptionInterface* desc) override;
  void OnFailure(const std::string& error) override;

 private:
  const std::weak_ptr<PCClient*> client_;
  const std::string type_;
  const std::string invoke_id_;
};

// Setting a description whose outcome the client reports on.
class SessionSetObserver : public webrtc::SetSessionDescriptionObserver {
 public:
  SessionSetObserver(PCClient::Link client,
                     const std::string& type,
                     const std::string& sdp,
                     const std::string& invoke_id);
  void OnSuccess() override;
  void OnFailure(const std::string& error) override;

 private:
  const std::weak_ptr<PCClient*> client_;
  const std::string type_;
  const std::string sdp_;
  const std::string invoke_id_;
};

// Setting a remote description whose outcome is only logged ("OnSuccess",
// "OnFailure <error>"); with a client, a refusal is also reported to it.
class LoggingSetObserver : public webrtc::SetSessionDescriptionObserver {
 public:
  explicit LoggingSetObserver(PCClient::Link client = nullptr);
  void OnSuccess() override;
  void OnFailure(const std::string& error) override;

 private:
  const std::weak_ptr<PCClient*> client_;
};

// A legacy statistics request of a client.
class PCClientStatsObserver : public webrtc::StatsObserver {
 public:
  explicit PCClientStatsObserver(PCClient::Link client);
  void OnComplete(const webrtc::StatsReports& reports) override;

 private:
  StatsCallbackObserver callback_;
};

// The key of every DTLS identity the provider makes: ECDSA on P-256. An RSA
// key of a size the TLS library still accepts (2048 bits) takes 50 ms to
// over a second to make, and a publish that starts before the provider's
// pre-generated certificate is ready waits for its own; the ECDSA key takes
// well under a millisecond and every DTLS peer accepts it.
rtc::KeyParams DtlsIdentityKeyParams();

// The certificate generator of a client's peer connection: whatever key is
// asked for, it makes one of DtlsIdentityKeyParams.
class CertificateGeneratorAdapter : public rtc::RTCCertificateGenerator {
 public:
  CertificateGeneratorAdapter(rtc::Thread* signaling_thread,
                              rtc::Thread* worker_thread);
  void GenerateCertificateAsync(
      const rtc::KeyParams& key_params,
      const std::optional<uint64_t>& expires_ms,
      const rtc::scoped_refptr<rtc::RTCCertificateGeneratorCallback>& callback)
      override;
};

#endif  // UA_PROVIDER_MODULES_PC_CLIENT_OBSERVERS_H_
