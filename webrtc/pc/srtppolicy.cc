/*
 * Maps a DTLS-SRTP suite number to a pair of libsrtp policies, one for RTP and one for RTCP, which
 * SrtpSession::Key copies into the policy it hands to libsrtp.
 */
#include "webrtc/pc/srtppolicy.h"

#include "webrtc/rtc_base/srtpcryptosuite.h"

namespace cricket {

bool GetSrtpSuitePolicy(int crypto_suite, SrtpSuitePolicy* policy) {
  switch (crypto_suite) {
    case rtc::kSrtpAes128CmSha1_80:
      srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy->rtp);
      srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy->rtcp);
      return true;
    case rtc::kSrtpAes128CmSha1_32:
      // RFC 5764: the short tag is for RTP only; SRTCP keeps 80 bits.
      srtp_crypto_policy_set_aes_cm_128_hmac_sha1_32(&policy->rtp);
      // The tags are 4 octets for RTP and 10 for SRTCP, so SrtpSession stores the two lengths
      // separately.
      srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy->rtcp);
      return true;
    case rtc::kSrtpAeadAes128Gcm:
      srtp_crypto_policy_set_aes_gcm_128_16_auth(&policy->rtp);
      srtp_crypto_policy_set_aes_gcm_128_16_auth(&policy->rtcp);
      return true;
    case rtc::kSrtpAeadAes256Gcm:
      srtp_crypto_policy_set_aes_gcm_256_16_auth(&policy->rtp);
      srtp_crypto_policy_set_aes_gcm_256_16_auth(&policy->rtcp);
      return true;
    // `policy` is left unwritten here, so its contents mean nothing after false.
    default:
      return false;
  }
}

}  // namespace cricket
