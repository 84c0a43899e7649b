#ifndef WEBRTC_PC_WEBRTCSESSIONDESCRIPTIONFACTORY_H_
#define WEBRTC_PC_WEBRTCSESSIONDESCRIPTIONFACTORY_H_

#include <stdint.h>

#include <memory>
#include <queue>
#include <string>
#include <utility>

#include "webrtc/api/jsep.h"
#include "webrtc/api/peerconnectioninterface.h"
#include "webrtc/p2p/base/transportdescriptionfactory.h"
#include "webrtc/pc/channelmanagerinterface.h"
#include "webrtc/pc/mediasessiondescriptionfactory.h"
#include "webrtc/pc/mediasessionoptions.h"
#include "webrtc/rtc_base/messagehandler.h"
#include "webrtc/rtc_base/rtccertificate.h"
#include "webrtc/rtc_base/rtccertificategenerator.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/sslstreamadapter.h"

namespace rtc {
class Thread;
}  // namespace rtc

namespace webrtc {

// What the description factory reads of its session, on the signalling
// thread; WebRtcSession implements it.
class DescriptionFactorySession {
 public:
  // Each may be null.
  virtual const SessionDescriptionInterface* pending_local_description() const = 0;
  virtual const SessionDescriptionInterface* current_local_description() const = 0;
  virtual const SessionDescriptionInterface* pending_remote_description() const = 0;
  virtual const SessionDescriptionInterface* current_remote_description() const = 0;
  // Whether the transport of |content_name| restarts ICE at the next offer.
  virtual bool NeedsIceRestart(const std::string& content_name) const = 0;
  // Whether the remote offer restarted ICE for |content_name|.
  virtual bool IceRestartPending(const std::string& content_name) const = 0;
  // The negotiated DTLS role of |content_name|; false when none is known.
  virtual bool GetSslRole(const std::string& content_name, rtc::SSLRole* role) = 0;

 protected:
  virtual ~DescriptionFactorySession() = default;
};

// Hands the description factory's certificate generator the callback it
// reports to and turns the report into signals.
class WebRtcCertificateGeneratorCallback : public rtc::RTCCertificateGeneratorCallback {
 public:
  void OnSuccess(const rtc::scoped_refptr<rtc::RTCCertificate>& certificate) override;
  void OnFailure() override;

  sigslot::signal0<> SignalRequestFailed;
  sigslot::signal1<const rtc::scoped_refptr<rtc::RTCCertificate>&> SignalCertificateReady;
};

// One create request held back until the certificate is known.
struct CreateSessionDescriptionRequest {
  enum Type { kOffer = 0, kAnswer = 1 };

  CreateSessionDescriptionRequest(Type type,
                                  rtc::scoped_refptr<CreateSessionDescriptionObserver> observer,
                                  const cricket::MediaSessionOptions& options)
      : type(type), observer(std::move(observer)), options(options) {}

  Type type;
  rtc::scoped_refptr<CreateSessionDescriptionObserver> observer;
  cricket::MediaSessionOptions options;
};

// Makes the offers and answers of one session: chooses DTLS-SRTP or SDES
// keying, waits for the DTLS certificate (supplied or generated), stamps
// each description with the session id and a version shared by offers and
// answers (2, 3, ...), copies the gathered local candidates in, and reports
// every result through a message posted to the signalling thread, never
// inside CreateOffer or CreateAnswer. Signalling thread only.
class WebRtcSessionDescriptionFactory : public rtc::MessageHandler,
                                        public sigslot::has_slots<> {
 public:
  // DTLS when |cert_generator| is given, SDES otherwise.
  WebRtcSessionDescriptionFactory(rtc::Thread* signaling_thread,
                                  const cricket::ChannelManagerInterface* channel_manager,
                                  DescriptionFactorySession* session,
                                  const std::string& session_id,
                                  std::unique_ptr<rtc::RTCCertificateGenerator> cert_generator);
  // DTLS with |certificate|, applied by a posted message so that the session
  // can connect to SignalCertificateReady first.
  WebRtcSessionDescriptionFactory(rtc::Thread* signaling_thread,
                                  const cricket::ChannelManagerInterface* channel_manager,
                                  DescriptionFactorySession* session,
                                  const std::string& session_id,
                                  const rtc::scoped_refptr<rtc::RTCCertificate>& certificate);
  // Fails the queued requests with "... failed because the session was shut
  // down" and delivers every result still in flight before it returns; a
  // create request made from one of those callbacks is refused the same way.
  ~WebRtcSessionDescriptionFactory() override;

  // The SDES policy of the media descriptions: 2 requires SRTP.
  void SetSdesPolicy(cricket::SecurePolicy secure_policy);
  cricket::SecurePolicy SdesPolicy() const;
  void set_enable_encrypted_rtp_header_extensions(bool enable);

  // |options| is not consulted: the session options carry everything.
  void CreateOffer(CreateSessionDescriptionObserver* observer,
                   const PeerConnectionInterface::RTCOfferAnswerOptions& options,
                   const cricket::MediaSessionOptions& session_options);
  void CreateAnswer(CreateSessionDescriptionObserver* observer,
                    const cricket::MediaSessionOptions& session_options);

  void OnMessage(rtc::Message* msg) override;

  // Adds the candidates of |source|'s content |content_name| that |dest|
  // lacks, at the same media section; nothing without either.
  static void CopyCandidatesFromSessionDescription(const SessionDescriptionInterface* source,
                                                   const std::string& content_name,
                                                   SessionDescriptionInterface* dest);

  // Emitted once, when the certificate becomes known.
  sigslot::signal1<const rtc::scoped_refptr<rtc::RTCCertificate>&> SignalCertificateReady;

 private:
  enum CertificateRequestState {
    CERTIFICATE_NOT_NEEDED = 0,
    CERTIFICATE_WAITING = 1,
    CERTIFICATE_SUCCEEDED = 2,
    CERTIFICATE_FAILED = 3,
  };

  WebRtcSessionDescriptionFactory(rtc::Thread* signaling_thread,
                                  const cricket::ChannelManagerInterface* channel_manager,
                                  DescriptionFactorySession* session,
                                  const std::string& session_id,
                                  std::unique_ptr<rtc::RTCCertificateGenerator> cert_generator,
                                  const rtc::scoped_refptr<rtc::RTCCertificate>& certificate);

  const SessionDescriptionInterface* local_description() const;
  const SessionDescriptionInterface* remote_description() const;
  void Enqueue(CreateSessionDescriptionRequest request);
  void InternalCreateOffer(CreateSessionDescriptionRequest request);
  void InternalCreateAnswer(CreateSessionDescriptionRequest request);
  // Stamps |desc| with the session id and the next version, adds the local
  // candidates of the contents that keep their ICE credentials and posts it;
  // posts |failure_text| when there is no description.
  void PostNewDescription(CreateSessionDescriptionRequest& request,
                          const std::string& type,
                          std::unique_ptr<cricket::SessionDescription> desc,
                          const std::string& failure_text);
  void FailPendingRequests(const std::string& reason);
  void PostCreateSessionDescriptionFailed(CreateSessionDescriptionObserver* observer,
                                          const std::string& error);
  void PostCreateSessionDescriptionSucceeded(CreateSessionDescriptionObserver* observer,
                                             std::unique_ptr<SessionDescriptionInterface> desc);
  void OnCertificateRequestFailed();
  void SetCertificate(const rtc::scoped_refptr<rtc::RTCCertificate>& certificate);
  // Handles every message of this factory still queued, repeatedly, until
  // none is left.
  void DeliverQueuedResults();

  std::queue<CreateSessionDescriptionRequest> create_session_description_requests_;
  rtc::Thread* const signaling_thread_;
  cricket::TransportDescriptionFactory transport_desc_factory_;
  cricket::MediaSessionDescriptionFactory session_desc_factory_;
  uint64_t session_version_ = 2;
  const std::unique_ptr<rtc::RTCCertificateGenerator> cert_generator_;
  DescriptionFactorySession* const session_;
  const std::string session_id_;
  CertificateRequestState certificate_request_state_ = CERTIFICATE_NOT_NEEDED;
  // Set for the whole destructor: create requests are refused from then on.
  bool shutting_down_ = false;
};

}  // namespace webrtc

#endif  // WEBRTC_PC_WEBRTCSESSIONDESCRIPTIONFACTORY_H_
