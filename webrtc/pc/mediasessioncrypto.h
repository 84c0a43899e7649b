#ifndef WEBRTC_PC_MEDIASESSIONCRYPTO_H_
#define WEBRTC_PC_MEDIASESSIONCRYPTO_H_

#include <string>
#include <vector>

#include "webrtc/media/base/cryptoparams.h"
#include "webrtc/p2p/base/sessiondescription.h"
#include "webrtc/pc/mediacontentdescription.h"
#include "webrtc/pc/mediasessionoptions.h"

namespace cricket {

// SDES crypto lines of offers and answers. The key parameters carry SRTP
// master keys: nothing here logs them.

// The suites offered, most preferred first: audio 8, 7, 2, 1 with GCM, else
// 2, 1; video and RTP data 8, 7, 1 with GCM, else 1.
std::vector<int> AudioSdesCryptoSuites(const CryptoOptions& options);
std::vector<int> VideoSdesCryptoSuites(const CryptoOptions& options);
// The names of |suites|.
std::vector<std::string> CollectCryptoSuiteNames(
    const std::vector<int>& suites);

// A line of |suite| with a new random key and salt; false for an unknown
// suite or a failing generator.
bool MakeSdesCrypto(int tag, const std::string& suite, CryptoParams* crypto);
// Appends one new line per suite, tagged from 0; adds nothing on failure.
bool AddNewSdesCryptos(const std::vector<std::string>& suites,
                       MediaContentDescription* description);
// A new line for the first acceptable line of |offer|: GCM suites only with
// |options|' GCM, "AES_CM_128_HMAC_SHA1_32" only for audio without bundle.
bool SelectAnswerCrypto(const MediaContentDescription* offer, bool bundle,
                        const CryptoOptions& options, CryptoParams* crypto);
// Gives the group's RTP contents the crypto lines of its first content whose
// suites they all carry; false when contents without DTLS need one and
// there is none in common.
bool UpdateCryptoParamsForBundle(const ContentGroup& group,
                                 SessionDescription* sdesc);

}  // namespace cricket

#endif  // WEBRTC_PC_MEDIASESSIONCRYPTO_H_
