#ifndef WEBRTC_PC_SRTPSESSION_H_
#define WEBRTC_PC_SRTPSESSION_H_

#include <stddef.h>
#include <stdint.h>

#include <srtp2/srtp.h>

#include <vector>

#include "webrtc/pc/srtpfailuresummary.h"

namespace cricket {

enum class SrtpDirection { kSending, kReceiving };

// One libsrtp context keyed with one policy for one direction: a sending
// session protects every outbound SSRC, a receiving session unprotects every
// inbound SSRC. Used on its channel's network thread only.
//
// Packets are protected and unprotected in place; the caller leaves room for
// the tag (RTP: length + tag length; RTCP: length + tag length + 4).
class SrtpSession {
 public:
  SrtpSession();
  SrtpSession(const SrtpSession&) = delete;
  SrtpSession& operator=(const SrtpSession&) = delete;
  ~SrtpSession();

  // First keying with suite 1, 2, 7 or 8 and key followed by salt; refused
  // when the session is already keyed.
  bool SetKey(SrtpDirection direction, int crypto_suite, const uint8_t* key,
              size_t length);
  // Re-keys the existing context in place; a failure keeps the old keys.
  bool UpdateKey(SrtpDirection direction, int crypto_suite, const uint8_t* key,
                 size_t length);
  // The header-extension ids encrypted from the next keying on.
  void SetEncryptedHeaderExtensionIds(const std::vector<int>& ids);

  bool is_keyed() const { return context_ != nullptr; }
  // Tag lengths in bytes (10, 4 or 16); 0 before keying.
  int rtp_auth_tag_length() const { return rtp_auth_tag_length_; }
  int rtcp_auth_tag_length() const { return rtcp_auth_tag_length_; }

  bool ProtectRtp(void* packet, int in_length, int max_length, int* out_length);
  bool ProtectRtcp(void* packet, int in_length, int max_length,
                   int* out_length);
  // 0 on success, -1 when not keyed, else libsrtp's code. On a failure the
  // bytes are still protected and unauthenticated: nothing in them may be
  // used. On code 7, when both are given, `error_code` is set to 7 and
  // `failure_count` to the authentication failures since the last summary.
  int UnprotectRtp(void* packet, int in_length, int* out_length,
                   int* error_code = nullptr, uint64_t* failure_count = nullptr);
  bool UnprotectRtcp(void* packet, int in_length, int* out_length);

 private:
  bool Key(SrtpDirection direction, int crypto_suite, const uint8_t* key,
           size_t length);
  bool CreateContext(const srtp_policy_t& policy);

  srtp_t context_ = nullptr;
  int rtp_auth_tag_length_ = 0;
  int rtcp_auth_tag_length_ = 0;
  int last_sent_sequence_number_ = -1;
  std::vector<int> encrypted_header_extension_ids_;
  SrtpFailureSummary rtp_failures_{"SRTP"};
  // Summarised like RTP: a stream of bad SRTCP must not flood the log.
  SrtpFailureSummary rtcp_failures_{"SRTCP"};
};

// Sets libsrtp up for the process ahead of its first session: the set-up
// runs libsrtp's self-tests (tens of milliseconds), which must not hold up
// the first packets on the network thread once a handshake completes.
// Called by the channel manager's init step; false when it failed.
bool InitSrtp();

// Shuts libsrtp down for the process once no session holds a context;
// called by the channel manager's terminate step.
void ShutdownSrtp();

}  // namespace cricket

#endif  // WEBRTC_PC_SRTPSESSION_H_
