#ifndef WEBRTC_PC_SRTPFILTER_H_
#define WEBRTC_PC_SRTPFILTER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/media/base/cryptoparams.h"
#include "webrtc/pc/contentsource.h"
#include "webrtc/pc/srtpsession.h"

namespace cricket {

// Decides which SRTP keys are in force for a channel and owns the sessions
// that protect outgoing and unprotect incoming RTP and RTCP. Keys come from
// SDES crypto lines through the offer/answer state machine, or directly from
// a DTLS-SRTP handshake. Used on the channel's network thread only.
//
// New keys are tried on fresh sessions kept aside and swapped in only when
// both directions are keyed, so a failed re-negotiation leaves the media of
// a live call flowing under the keys it had.
class SrtpFilter {
 public:
  enum State {
    ST_INIT,
    ST_SENTOFFER,
    ST_RECEIVEDOFFER,
    ST_SENTPRANSWER_NO_CRYPTO,
    ST_RECEIVEDPRANSWER_NO_CRYPTO,
    ST_ACTIVE,
    ST_SENTUPDATEDOFFER,
    ST_RECEIVEDUPDATEDOFFER,
    ST_SENTPRANSWER,
    ST_RECEIVEDPRANSWER,
  };

  SrtpFilter();
  SrtpFilter(const SrtpFilter&) = delete;
  SrtpFilter& operator=(const SrtpFilter&) = delete;
  ~SrtpFilter();

  // Whether packets are protected (Active, an updated offer, or a
  // provisional answer with crypto).
  bool IsActive() const;
  State state() const { return state_; }

  // SDES negotiation; each returns whether the description was accepted.
  bool SetOffer(const std::vector<CryptoParams>& offer_params,
                ContentSource source);
  bool SetProvisionalAnswer(const std::vector<CryptoParams>& answer_params,
                            ContentSource source);
  bool SetAnswer(const std::vector<CryptoParams>& answer_params,
                 ContentSource source);

  // Header-extension ids to encrypt: a remote description's ids are used
  // for sending, a local one's for receiving, from the next keying on.
  void SetEncryptedHeaderExtensionIds(ContentSource source,
                                      const std::vector<int>& ids);

  // DTLS-SRTP keys (key followed by salt) for RTP; refused when active.
  bool SetRtpParams(int send_crypto_suite, const uint8_t* send_key,
                    int send_key_length, int recv_crypto_suite,
                    const uint8_t* recv_key, int recv_key_length);
  // Re-keys the RTP sessions in place; refused unless active.
  bool UpdateRtpParams(int send_crypto_suite, const uint8_t* send_key,
                       int send_key_length, int recv_crypto_suite,
                       const uint8_t* recv_key, int recv_key_length);
  // Separate RTCP sessions, set once; a failure leaves none.
  bool SetRtcpParams(int send_crypto_suite, const uint8_t* send_key,
                     int send_key_length, int recv_crypto_suite,
                     const uint8_t* recv_key, int recv_key_length);

  bool ProtectRtp(void* packet, int in_length, int max_length, int* out_length);
  bool ProtectRtcp(void* packet, int in_length, int max_length,
                   int* out_length);
  // 0, -1 when not active, or libsrtp's code (see SrtpSession).
  int UnprotectRtp(void* packet, int in_length, int* out_length,
                   int* error_code = nullptr, uint64_t* failure_count = nullptr);
  bool UnprotectRtcp(void* packet, int in_length, int* out_length);

  // The send session's RTP tag length.
  bool GetSrtpOverhead(int* srtp_overhead) const;

  // Back to Init without sessions; always true.
  bool ResetParams();

 private:
  bool ExpectOffer(ContentSource source) const;
  bool ExpectAnswer(ContentSource source) const;
  bool DoSetAnswer(const std::vector<CryptoParams>& answer_params,
                   ContentSource source, bool final);
  bool ApplySdesParams(const CryptoParams& send_params,
                       const CryptoParams& recv_params);
  // Keys a fresh send and receive session; both or neither are returned.
  bool KeyNewSessions(int send_crypto_suite, const uint8_t* send_key,
                      size_t send_key_length, int recv_crypto_suite,
                      const uint8_t* recv_key, size_t recv_key_length,
                      const std::vector<int>* send_ids,
                      const std::vector<int>* recv_ids,
                      std::unique_ptr<SrtpSession>* send_session,
                      std::unique_ptr<SrtpSession>* recv_session) const;

  State state_ = ST_INIT;
  std::vector<CryptoParams> offer_params_;
  std::unique_ptr<SrtpSession> send_session_;
  std::unique_ptr<SrtpSession> recv_session_;
  std::unique_ptr<SrtpSession> send_rtcp_session_;
  std::unique_ptr<SrtpSession> recv_rtcp_session_;
  CryptoParams applied_send_params_;
  CryptoParams applied_recv_params_;
  std::vector<int> send_encrypted_header_extension_ids_;
  std::vector<int> recv_encrypted_header_extension_ids_;
};

}  // namespace cricket

#endif  // WEBRTC_PC_SRTPFILTER_H_
