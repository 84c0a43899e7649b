/*
 * Tracks one channel's offer/answer state and turns accepted key material into a pair of sessions,
 * one for sending and one for receiving. An offer is merely stored; the matching answer picks one
 * offered entry, DoSetAnswer sorts the two keys by direction, and ApplySdesParams decodes them and
 * has KeyNewSessions build the sessions. Binary keys skip that path and go to KeyNewSessions
 * straight from SetRtpParams or SetRtcpParams. The packet methods check state_ first and then hand
 * the packet to a session, so code that enters an active state must have filled send_session_ and
 * recv_session_ before.
 */
#include "webrtc/pc/srtpfilter.h"

#include <string.h>

#include <string>

#include "webrtc/rtc_base/base64.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/srtpcryptosuite.h"

namespace cricket {
namespace {

const char kInline[] = "inline:";
// sizeof counts the terminating NUL, so 8 - 1 = 7 characters are compared and skipped.
const size_t kInlineLength = sizeof(kInline) - 1;

// Decoded key material, overwritten with zeros when released.
class KeyBuffer {
 public:
  KeyBuffer() = default;
  // A copy would be a second buffer of key bytes. With the copy operations declared there is no
  // implicit move either, so the bytes stay in one object.
  KeyBuffer(const KeyBuffer&) = delete;
  KeyBuffer& operator=(const KeyBuffer&) = delete;
  ~KeyBuffer() {
    // A plain memset on memory about to be freed may be dropped by the optimizer; explicit_bzero
    // is not.
    if (!bytes_.empty()) explicit_bzero(bytes_.data(), bytes_.size());
  }

  std::vector<uint8_t>* bytes() { return &bytes_; }
  const uint8_t* data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};

// "inline:" and strict Base64 of exactly `length` bytes, nothing after it:
// a lifetime or key-index suffix is not accepted.
bool ParseKeyParams(const std::string& key_params, size_t length,
                    KeyBuffer* key) {
  // compare() clips to what is there, so a string shorter than seven characters differs from
  // kInline and returns here. That keeps the subtraction key_params.size() - kInlineLength below
  // from wrapping around. The match is case-sensitive.
  if (key_params.compare(0, kInlineLength, kInline) != 0)
    return false;
  // The decoder reserves room for the whole input first, so no copy of the
  // key is left behind in a reallocated block.
  if (!rtc::Base64::DecodeFromArray(key_params.data() + kInlineLength,
                                    key_params.size() - kInlineLength,
                                    rtc::Base64::DO_STRICT, key->bytes(),
                                    nullptr)) {
    return false;
  }
  // Well-formed Base64 of the wrong size ends here: 40 characters with one '=' decode to 29 bytes,
  // and a suite that needs 16 + 14 = 30 refuses them.
  return key->size() == length;
}

}  // namespace

SrtpFilter::SrtpFilter() = default;
SrtpFilter::~SrtpFilter() = default;

bool SrtpFilter::IsActive() const {
  // Rests on the order of the enumerators: ST_ACTIVE and the states after it count as active, the
  // five before it do not. A new state has to be put on the right side of ST_ACTIVE.
  return state_ >= ST_ACTIVE;
}

bool SrtpFilter::SetOffer(const std::vector<CryptoParams>& offer_params,
                          ContentSource source) {
  if (!ExpectOffer(source)) {
    RTC_LOG(LS_ERROR) << "Wrong state to update SRTP offer";
    return false;
  }
  // The entries are not checked here; an unknown suite or malformed key surfaces when an answer
  // selects it. A repeated offer from the same side replaces the earlier list, so the answer is
  // matched against the newest one.
  offer_params_ = offer_params;
  // In the four offer states neither branch applies and the state stays, for example ST_SENTOFFER
  // after a second local offer. The updated-offer states are separate so that IsActive() remains
  // true while a live call renegotiates.
  if (state_ == ST_INIT)
    state_ = source == CS_LOCAL ? ST_SENTOFFER : ST_RECEIVEDOFFER;
  else if (state_ == ST_ACTIVE)
    state_ = source == CS_LOCAL ? ST_SENTUPDATEDOFFER : ST_RECEIVEDUPDATEDOFFER;
  return true;
}

bool SrtpFilter::SetProvisionalAnswer(
    const std::vector<CryptoParams>& answer_params, ContentSource source) {
  return DoSetAnswer(answer_params, source, false);
}

bool SrtpFilter::SetAnswer(const std::vector<CryptoParams>& answer_params,
                           ContentSource source) {
  return DoSetAnswer(answer_params, source, true);
}

// An offer can start from ST_INIT or ST_ACTIVE, or be repeated by the side that made the pending
// one. All four provisional-answer states fail the test, so there an offer is refused until
// something else moves the state, such as the final answer or ResetParams().
bool SrtpFilter::ExpectOffer(ContentSource source) const {
  return state_ == ST_INIT || state_ == ST_ACTIVE ||
         ((state_ == ST_SENTOFFER || state_ == ST_SENTUPDATEDOFFER) &&
          source == CS_LOCAL) ||
         ((state_ == ST_RECEIVEDOFFER || state_ == ST_RECEIVEDUPDATEDOFFER) &&
          source == CS_REMOTE);
}

// The answer has to come from the side opposite to the offer. The provisional states are listed
// too, as a provisional answer may be followed by another one or by the final one from the same
// side.
bool SrtpFilter::ExpectAnswer(ContentSource source) const {
  switch (state_) {
    case ST_SENTOFFER:
    case ST_SENTUPDATEDOFFER:
    case ST_RECEIVEDPRANSWER_NO_CRYPTO:
    case ST_RECEIVEDPRANSWER:
      return source == CS_REMOTE;
    case ST_RECEIVEDOFFER:
    case ST_RECEIVEDUPDATEDOFFER:
    case ST_SENTPRANSWER_NO_CRYPTO:
    case ST_SENTPRANSWER:
      return source == CS_LOCAL;
    default:
      return false;
  }
}

// On a refusal state_ and offer_params_ keep their values, so another answer to the same offer can
// still be tried.
bool SrtpFilter::DoSetAnswer(const std::vector<CryptoParams>& answer_params,
                             ContentSource source, bool final) {
  if (!ExpectAnswer(source)) {
    RTC_LOG(LS_ERROR) << "Invalid state for SRTP answer";
    return false;
  }
  // A final answer without crypto drops everything, even the sessions of a running call. A
  // provisional one merely leaves the active states and keeps sessions and offer for the answer
  // that follows.
  if (answer_params.empty()) {
    if (final)
      return ResetParams();
    state_ = source == CS_LOCAL ? ST_SENTPRANSWER_NO_CRYPTO
                                : ST_RECEIVEDPRANSWER_NO_CRYPTO;
    return true;
  }

  const CryptoParams* selected = nullptr;
  // Exactly one entry must come back, and tag and suite have to agree together: if tag 1 was
  // offered with AES_CM_128_HMAC_SHA1_80, an answer with tag 1 and the _32 suite finds no match.
  // The key is not compared, since the answerer brings its own.
  if (answer_params.size() == 1) {
    for (const CryptoParams& offered : offer_params_) {
      if (offered.tag == answer_params[0].tag &&
          offered.cipher_suite == answer_params[0].cipher_suite) {
        selected = &offered;
        break;
      }
    }
  }
  if (selected == nullptr) {
    RTC_LOG(LS_WARNING) << "Invalid parameters in SRTP answer";
    return false;
  }
  // Each side sends with its own key.
  const CryptoParams& send_params =
      source == CS_REMOTE ? *selected : answer_params[0];
  const CryptoParams& recv_params =
      source == CS_REMOTE ? answer_params[0] : *selected;
  if (!ApplySdesParams(send_params, recv_params))
    return false;

  if (final) {
    // One of send_params and recv_params refers into offer_params_, so the list may be cleared
    // only after ApplySdesParams is done with it.
    offer_params_.clear();
    state_ = ST_ACTIVE;
  } else {
    // offer_params_ is kept here, because the final answer has to be matched against it again.
    state_ = source == CS_LOCAL ? ST_SENTPRANSWER : ST_RECEIVEDPRANSWER;
  }
  return true;
}

// Members change only after both directions have been decoded and keyed; on each false return the
// sessions and the applied_* values are as before.
bool SrtpFilter::ApplySdesParams(const CryptoParams& send_params,
                                 const CryptoParams& recv_params) {
  // New sessions would start with empty replay windows and rollover counters at zero while the
  // peer goes on counting, so unchanged parameters must leave the old ones alone. Tags are not
  // compared: the same suites and keys under another tag also end here.
  if (applied_send_params_.cipher_suite == send_params.cipher_suite &&
      applied_send_params_.key_params == send_params.key_params &&
      applied_recv_params_.cipher_suite == recv_params.cipher_suite &&
      applied_recv_params_.key_params == recv_params.key_params) {
    RTC_LOG(LS_INFO) << "Applying the same SRTP parameters again. No-op.";
    return true;
  }
  const int send_suite = rtc::SrtpCryptoSuiteFromName(send_params.cipher_suite);
  const int recv_suite = rtc::SrtpCryptoSuiteFromName(recv_params.cipher_suite);
  if (send_suite == rtc::kSrtpInvalidCryptoSuite ||
      recv_suite == rtc::kSrtpInvalidCryptoSuite) {
    RTC_LOG(LS_WARNING) << "Unknown crypto suite(s) received:"
                        << " send cipher_suite " << send_params.cipher_suite
                        << " recv cipher_suite " << recv_params.cipher_suite;
    return false;
  }
  int send_key_length = 0;
  int send_salt_length = 0;
  int recv_key_length = 0;
  int recv_salt_length = 0;
  if (!rtc::GetSrtpKeyAndSaltLengths(send_suite, &send_key_length,
                                     &send_salt_length) ||
      !rtc::GetSrtpKeyAndSaltLengths(recv_suite, &recv_key_length,
                                     &recv_salt_length)) {
    RTC_LOG(LS_WARNING) << "Could not get lengths for crypto suite(s):"
                        << " send cipher_suite " << send_params.cipher_suite
                        << " recv cipher_suite " << recv_params.cipher_suite;
    return false;
  }

  // Being locals, these zero the decoded bytes on the failing ways out as well.
  KeyBuffer send_key;
  KeyBuffer recv_key;
  std::unique_ptr<SrtpSession> send_session;
  std::unique_ptr<SrtpSession> recv_session;
  // The chain stops at the first failure, so KeyNewSessions does not run unless both keys decoded
  // to the exact length. The inline value holds key and salt back to back, hence the sums: 16 + 12
  // = 28 bytes for AEAD_AES_128_GCM.
  const bool ok =
      ParseKeyParams(send_params.key_params, send_key_length + send_salt_length,
                     &send_key) &&
      ParseKeyParams(recv_params.key_params, recv_key_length + recv_salt_length,
                     &recv_key) &&
      KeyNewSessions(send_suite, send_key.data(), send_key.size(), recv_suite,
                     recv_key.data(), recv_key.size(),
                     &send_encrypted_header_extension_ids_,
                     &recv_encrypted_header_extension_ids_, &send_session,
                     &recv_session);
  if (!ok) {
    RTC_LOG(LS_WARNING) << "Failed to apply negotiated SRTP parameters";
    return false;
  }
  // Moving in the new pair destroys the previous one. The applied_* copies are written along with
  // it, because the comparison at the top relies on them to describe the sessions in place.
  send_session_ = std::move(send_session);
  recv_session_ = std::move(recv_session);
  applied_send_params_ = send_params;
  applied_recv_params_ = recv_params;
  RTC_LOG(LS_INFO) << "SRTP activated with negotiated parameters:"
                   << " send cipher_suite " << send_params.cipher_suite
                   << " recv cipher_suite " << recv_params.cipher_suite;
  return true;
}

bool SrtpFilter::KeyNewSessions(int send_crypto_suite, const uint8_t* send_key,
                                size_t send_key_length, int recv_crypto_suite,
                                const uint8_t* recv_key,
                                size_t recv_key_length,
                                const std::vector<int>* send_ids,
                                const std::vector<int>* recv_ids,
                                std::unique_ptr<SrtpSession>* send_session,
                                std::unique_ptr<SrtpSession>* recv_session) const {
  // Built in locals and handed out at the very end, so a caller may pass its own members as
  // outputs, as SetRtcpParams does, without a half-made pair showing up there.
  auto send = std::make_unique<SrtpSession>();
  auto recv = std::make_unique<SrtpSession>();
  // The ids go in before SetKey so that the keying can take them into account. SetRtcpParams
  // passes null, since header extensions belong to RTP packets.
  if (send_ids != nullptr)
    send->SetEncryptedHeaderExtensionIds(*send_ids);
  if (recv_ids != nullptr)
    recv->SetEncryptedHeaderExtensionIds(*recv_ids);
  if (!send->SetKey(SrtpDirection::kSending, send_crypto_suite, send_key,
                    send_key_length) ||
      !recv->SetKey(SrtpDirection::kReceiving, recv_crypto_suite, recv_key,
                    recv_key_length)) {
    return false;
  }
  *send_session = std::move(send);
  *recv_session = std::move(recv);
  return true;
}

// Fills the lists that ApplySdesParams, SetRtpParams and UpdateRtpParams read. ResetParams() does
// not clear them, so ids set once also reach sessions made after a reset.
void SrtpFilter::SetEncryptedHeaderExtensionIds(ContentSource source,
                                                const std::vector<int>& ids) {
  if (source == CS_REMOTE)
    send_encrypted_header_extension_ids_ = ids;
  else
    recv_encrypted_header_extension_ids_ = ids;
}

bool SrtpFilter::SetRtpParams(int send_crypto_suite, const uint8_t* send_key,
                              int send_key_length, int recv_crypto_suite,
                              const uint8_t* recv_key, int recv_key_length) {
  // This also refuses while an updated offer or a provisional answer with crypto is pending, since
  // both count as active; UpdateRtpParams changes the keys then.
  if (IsActive()) {
    RTC_LOG(LS_ERROR) << "Tried to set SRTP Params when filter already active";
    return false;
  }
  std::unique_ptr<SrtpSession> send_session;
  std::unique_ptr<SrtpSession> recv_session;
  // The sign test must come first: KeyNewSessions takes size_t, and a length of -1 would arrive
  // there as a huge count.
  if (send_key_length < 0 || recv_key_length < 0 ||
      !KeyNewSessions(send_crypto_suite, send_key, send_key_length,
                      recv_crypto_suite, recv_key, recv_key_length,
                      &send_encrypted_header_extension_ids_,
                      &recv_encrypted_header_extension_ids_, &send_session,
                      &recv_session)) {
    return false;
  }
  send_session_ = std::move(send_session);
  recv_session_ = std::move(recv_session);
  // These keys did not come from crypto lines. SDES values left over here would let a later
  // identical answer pass as a no-op while the sessions hold other keys.
  applied_send_params_ = CryptoParams();
  applied_recv_params_ = CryptoParams();
  state_ = ST_ACTIVE;
  RTC_LOG(LS_INFO) << "SRTP activated with negotiated parameters:"
                   << " send cipher_suite " << send_crypto_suite
                   << " recv cipher_suite " << recv_crypto_suite;
  return true;
}

bool SrtpFilter::UpdateRtpParams(int send_crypto_suite, const uint8_t* send_key,
                                 int send_key_length, int recv_crypto_suite,
                                 const uint8_t* recv_key,
                                 int recv_key_length) {
  if (!IsActive()) {
    RTC_LOG(LS_ERROR) << "Tried to update SRTP Params when filter is not active";
    return false;
  }
  struct Side {
    SrtpSession* session;
    const std::vector<int>& ids;
    SrtpDirection direction;
    int crypto_suite;
    const uint8_t* key;
    int key_length;
  };
  const Side sides[] = {
      {send_session_.get(), send_encrypted_header_extension_ids_,
       SrtpDirection::kSending, send_crypto_suite, send_key, send_key_length},
      {recv_session_.get(), recv_encrypted_header_extension_ids_,
       SrtpDirection::kReceiving, recv_crypto_suite, recv_key,
       recv_key_length},
  };
  for (const Side& side : sides) {
    // An active state implies both sessions: such states are entered after a successful keying,
    // and ResetParams() clears state and sessions together. A null here is a broken invariant and
    // ends the process.
    RTC_CHECK(side.session);
    side.session->SetEncryptedHeaderExtensionIds(side.ids);
    if (!side.session->is_keyed()) {
      RTC_LOG(LS_ERROR) << "Failed to update non-existing SRTP session";
      return false;
    }
    if (side.key_length < 0 ||
        !side.session->UpdateKey(side.direction, side.crypto_suite, side.key,
                                 side.key_length)) {
      return false;
    }
  }
  RTC_LOG(LS_INFO) << "SRTP updated with negotiated parameters:"
                   << " send cipher_suite " << send_crypto_suite
                   << " recv cipher_suite " << recv_crypto_suite;
  return true;
}

bool SrtpFilter::SetRtcpParams(int send_crypto_suite, const uint8_t* send_key,
                               int send_key_length, int recv_crypto_suite,
                               const uint8_t* recv_key, int recv_key_length) {
  // IsActive() is not consulted, so RTCP keys may arrive before the RTP ones. Once set, the pair
  // is released by ResetParams().
  if (send_rtcp_session_ || recv_rtcp_session_) {
    RTC_LOG(LS_ERROR) << "Tried to set SRTCP Params when filter already active";
    return false;
  }
  // Both or neither: a half-keyed pair would refuse every later attempt.
  if (send_key_length < 0 || recv_key_length < 0 ||
      !KeyNewSessions(send_crypto_suite, send_key, send_key_length,
                      recv_crypto_suite, recv_key, recv_key_length, nullptr,
                      nullptr, &send_rtcp_session_, &recv_rtcp_session_)) {
    return false;
  }
  RTC_LOG(LS_INFO) << "SRTCP activated with negotiated parameters:"
                   << " send cipher_suite " << send_crypto_suite
                   << " recv cipher_suite " << recv_crypto_suite;
  return true;
}

bool SrtpFilter::ProtectRtp(void* packet, int in_length, int max_length,
                            int* out_length) {
  if (!IsActive()) {
    RTC_LOG(LS_WARNING) << "Failed to ProtectRtp: SRTP not active";
    return false;
  }
  RTC_CHECK(send_session_);
  return send_session_->ProtectRtp(packet, in_length, max_length, out_length);
}

bool SrtpFilter::ProtectRtcp(void* packet, int in_length, int max_length,
                             int* out_length) {
  if (!IsActive()) {
    RTC_LOG(LS_WARNING) << "Failed to ProtectRtcp: SRTP not active";
    return false;
  }
  // Without separate RTCP keys the RTP send session covers RTCP too, as after an SDES negotiation.
  // RTCP keys alone are not enough to get here, because the state check has already refused.
  if (send_rtcp_session_)
    return send_rtcp_session_->ProtectRtcp(packet, in_length, max_length,
                                           out_length);
  RTC_CHECK(send_session_);
  return send_session_->ProtectRtcp(packet, in_length, max_length, out_length);
}

int SrtpFilter::UnprotectRtp(void* packet, int in_length, int* out_length,
                             int* error_code, uint64_t* failure_count) {
  if (!IsActive()) {
    RTC_LOG(LS_WARNING) << "Failed to UnprotectRtp: SRTP not active";
    return -1;
  }
  RTC_CHECK(recv_session_);
  return recv_session_->UnprotectRtp(packet, in_length, out_length, error_code,
                                     failure_count);
}

bool SrtpFilter::UnprotectRtcp(void* packet, int in_length, int* out_length) {
  if (!IsActive()) {
    RTC_LOG(LS_WARNING) << "Failed to UnprotectRtcp: SRTP not active";
    return false;
  }
  // Has to mirror the choice in ProtectRtcp: packets the peer protected under separate RTCP keys
  // would fail authentication in the RTP session.
  if (recv_rtcp_session_)
    return recv_rtcp_session_->UnprotectRtcp(packet, in_length, out_length);
  RTC_CHECK(recv_session_);
  return recv_session_->UnprotectRtcp(packet, in_length, out_length);
}

bool SrtpFilter::GetSrtpOverhead(int* srtp_overhead) const {
  if (!IsActive()) {
    RTC_LOG(LS_WARNING) << "Failed to GetSrtpOverhead: SRTP not active";
    return false;
  }
  // The send session is asked because the overhead concerns outgoing packets; the receive side may
  // be keyed with another suite.
  RTC_CHECK(send_session_);
  *srtp_overhead = send_session_->rtp_auth_tag_length();
  return true;
}

bool SrtpFilter::ResetParams() {
  offer_params_.clear();
  state_ = ST_INIT;
  send_session_.reset();
  recv_session_.reset();
  send_rtcp_session_.reset();
  recv_rtcp_session_.reset();
  // Without this, negotiating the same crypto lines again would match in ApplySdesParams and
  // succeed with no sessions, and the next packet would run into an RTC_CHECK.
  applied_send_params_ = CryptoParams();
  applied_recv_params_ = CryptoParams();
  RTC_LOG(LS_INFO) << "SRTP reset to init state";
  return true;
}

}  // namespace cricket
