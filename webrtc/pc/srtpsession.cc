/*
 * Holds one libsrtp context and protects or unprotects packets in place through it. SetKey and
 * UpdateKey both go through Key, which checks the suite and key length, builds the libsrtp policy
 * and then creates or updates the context. Creation first counts the context with SrtpLibrary, and
 * the destructor gives that count back. The tag lengths saved by Key feed the buffer checks of the
 * protect calls, and a null context_ means not keyed, which the packet calls refuse.
 */
#include "webrtc/pc/srtpsession.h"

#include <cstring>

#include "webrtc/media/base/rtputils.h"
#include "webrtc/pc/srtplibrary.h"
#include "webrtc/pc/srtppolicy.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/srtpcryptosuite.h"

namespace cricket {
namespace {

// Counted in packets: once index 5000 has been received, 3977 can still be accepted, while 3976 is
// refused as too old.
const unsigned long kReplayWindowSize = 1024;
// The SRTCP index word that srtp_protect_rtcp appends before the tag.
const int kSrtcpIndexLength = 4;

}  // namespace

SrtpSession::SrtpSession() = default;

SrtpSession::~SrtpSession() {
  if (context_ == nullptr)
    return;
  srtp_set_user_data(context_, nullptr);
  srtp_dealloc(context_);
  // Comes after the deallocation because it may run a deferred shutdown, which must not happen
  // while this context still exists.
  SrtpLibrary::ReleaseContext();
}

bool SrtpSession::SetKey(SrtpDirection direction, int crypto_suite,
                         const uint8_t* key, size_t length) {
  if (context_ != nullptr) {
    RTC_LOG(LS_ERROR) << "Failed to create SRTP session: "
                      << "SRTP session already created";
    return false;
  }
  return Key(direction, crypto_suite, key, length);
}

// Unlike SetKey, this accepts either state: it rekeys an existing context and creates one when
// there is none.
bool SrtpSession::UpdateKey(SrtpDirection direction, int crypto_suite,
                            const uint8_t* key, size_t length) {
  return Key(direction, crypto_suite, key, length);
}

// The ids are read when Key builds a policy, so a change reaches an existing context only at the
// next UpdateKey.
void SrtpSession::SetEncryptedHeaderExtensionIds(const std::vector<int>& ids) {
  encrypted_header_extension_ids_ = ids;
}

bool SrtpSession::Key(SrtpDirection direction, int crypto_suite,
                      const uint8_t* key, size_t length) {
  const char* const verb = context_ != nullptr ? "update" : "create";
  SrtpSuitePolicy suite;
  if (!GetSrtpSuitePolicy(crypto_suite, &suite)) {
    RTC_LOG(LS_WARNING) << "Failed to " << verb
                        << " SRTP session: unsupported cipher_suite "
                        << crypto_suite;
    return false;
  }
  int key_length = 0;
  int salt_length = 0;
  if (!rtc::GetSrtpKeyAndSaltLengths(crypto_suite, &key_length,
                                     &salt_length)) {
    RTC_LOG(LS_WARNING)
        << "Failed to " << verb
        << " SRTP session: unsupported cipher_suite without length information"
        << crypto_suite;
    return false;
  }
  // libsrtp receives the key as a bare pointer, so the length must be checked here. AES-128 in
  // counter mode takes 16 octets of key and 14 of salt: 30 pass, 29 or 31 are refused.
  if (key == nullptr ||
      length != static_cast<size_t>(key_length + salt_length)) {
    RTC_LOG(LS_WARNING) << "Failed to " << verb << " SRTP session: invalid key";
    return false;
  }

  srtp_policy_t policy;
  // Fields not assigned below must reach libsrtp as zero or null, among them the header extension
  // list when no ids are set.
  memset(&policy, 0, sizeof(policy));
  policy.rtp = suite.rtp;
  policy.rtcp = suite.rtcp;
  // The wildcard types let one context serve any SSRC in its direction, so no particular stream is
  // named.
  policy.ssrc.type = direction == SrtpDirection::kSending ? ssrc_any_outbound
                                                          : ssrc_any_inbound;
  policy.ssrc.value = 0;
  policy.key = const_cast<uint8_t*>(key);
  policy.window_size = kReplayWindowSize;
  // Sending one index twice is allowed for retransmissions, but not where
  // the second send may carry changed bytes under the same keystream: a GCM
  // nonce reused over other bytes gives the authentication key away, and
  // encrypted header extensions change between sends.
  policy.allow_repeat_tx = rtc::IsGcmCryptoSuite(crypto_suite) ||
                                   !encrypted_header_extension_ids_.empty()
                               ? 0
                               : 1;
  if (!encrypted_header_extension_ids_.empty()) {
    policy.enc_xtn_hdr = encrypted_header_extension_ids_.data();
    policy.enc_xtn_hdr_count =
        static_cast<int>(encrypted_header_extension_ids_.size());
  }
  policy.next = nullptr;

  if (context_ == nullptr) {
    if (!CreateContext(policy))
      return false;
  } else {
    const srtp_err_status_t err = srtp_update(context_, &policy);
    if (err != srtp_err_status_ok) {
      RTC_LOG(LS_ERROR) << "Failed to update SRTP session, err=" << err;
      return false;
    }
  }
  // Stored only once libsrtp has accepted the policy; a failed update keeps the earlier lengths.
  rtp_auth_tag_length_ = policy.rtp.auth_tag_len;
  rtcp_auth_tag_length_ = policy.rtcp.auth_tag_len;
  return true;
}

bool SrtpSession::CreateContext(const srtp_policy_t& policy) {
  if (!SrtpLibrary::AcquireContext())
    return false;
  const srtp_err_status_t err = srtp_create(&context_, &policy);
  if (err != srtp_err_status_ok) {
    // Null again, so that a later SetKey may retry and the destructor does not release the same
    // count twice.
    context_ = nullptr;
    SrtpLibrary::ReleaseContext();
    RTC_LOG(LS_ERROR) << "Failed to create SRTP session, err=" << err;
    return false;
  }
  srtp_set_user_data(context_, this);
  return true;
}

bool SrtpSession::ProtectRtp(void* packet, int in_length, int max_length,
                             int* out_length) {
  if (context_ == nullptr) {
    RTC_LOG(LS_WARNING) << "Failed to protect SRTP packet: no SRTP Session";
    return false;
  }
  // srtp_protect appends the tag in place and is not told the buffer's capacity. With a 10-octet
  // tag, a packet of 100 octets needs 110.
  const int needed = in_length + rtp_auth_tag_length_;
  if (max_length < needed) {
    RTC_LOG(LS_WARNING) << "Failed to protect SRTP packet: The buffer length "
                        << max_length << " is less than the needed " << needed;
    return false;
  }
  *out_length = in_length;
  const srtp_err_status_t err = srtp_protect(context_, packet, out_length);
  // The sequence number is not encrypted, so it can be read after protection; -1 remains when none
  // is read.
  int sequence_number = -1;
  GetRtpSeqNum(packet, in_length, &sequence_number);
  if (err != srtp_err_status_ok) {
    RTC_LOG(LS_WARNING) << "Failed to protect SRTP packet, seqnum="
                        << sequence_number << ", err=" << err
                        << ", last seqnum=" << last_sent_sequence_number_;
    return false;
  }
  last_sent_sequence_number_ = sequence_number;
  return true;
}

bool SrtpSession::ProtectRtcp(void* packet, int in_length, int max_length,
                              int* out_length) {
  if (context_ == nullptr) {
    RTC_LOG(LS_WARNING) << "Failed to protect SRTCP packet: no SRTP Session";
    return false;
  }
  // With a 10-octet tag, 100 octets need 114 here: the index word adds 4.
  const int needed = in_length + rtcp_auth_tag_length_ + kSrtcpIndexLength;
  if (max_length < needed) {
    RTC_LOG(LS_WARNING) << "Failed to protect SRTCP packet: The buffer length "
                        << max_length << " is less than the needed " << needed;
    return false;
  }
  *out_length = in_length;
  const srtp_err_status_t err = srtp_protect_rtcp(context_, packet, out_length);
  if (err != srtp_err_status_ok) {
    RTC_LOG(LS_WARNING) << "Failed to protect SRTCP packet, err=" << err;
    return false;
  }
  return true;
}

int SrtpSession::UnprotectRtp(void* packet, int in_length, int* out_length,
                              int* error_code, uint64_t* failure_count) {
  if (context_ == nullptr) {
    RTC_LOG(LS_WARNING) << "Failed to unprotect SRTP packet: no SRTP Session";
    return -1;
  }
  *out_length = in_length;
  const int err = srtp_unprotect(context_, packet, out_length);
  if (err == srtp_err_status_ok)
    return 0;
  // Counted before the total is read, so failure_count includes this packet. The two outputs are
  // written for authentication failures only, and only when both pointers are given.
  rtp_failures_.Count(err);
  if (err == srtp_err_status_auth_fail && error_code != nullptr &&
      failure_count != nullptr) {
    *error_code = err;
    *failure_count = rtp_failures_.auth_failures();
  }
  rtp_failures_.SummarizeIfDue(err, in_length);
  return err;
}

bool SrtpSession::UnprotectRtcp(void* packet, int in_length, int* out_length) {
  if (context_ == nullptr) {
    RTC_LOG(LS_WARNING) << "Failed to unprotect SRTCP packet: no SRTP Session";
    return false;
  }
  *out_length = in_length;
  const int err = srtp_unprotect_rtcp(context_, packet, out_length);
  if (err == srtp_err_status_ok)
    return true;
  // RTCP failures are tallied apart from RTP ones; the caller learns that the packet failed, but
  // not the code.
  rtcp_failures_.Count(err);
  rtcp_failures_.SummarizeIfDue(err, in_length);
  return false;
}

// Not required before keying, since creating a context also sets libsrtp up.
bool InitSrtp() {
  return SrtpLibrary::SetUp();
}

// While sessions hold contexts this only records the request; creating another context cancels it.
void ShutdownSrtp() {
  SrtpLibrary::Shutdown();
}

}  // namespace cricket
