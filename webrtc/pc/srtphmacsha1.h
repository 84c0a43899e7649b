#ifndef WEBRTC_PC_SRTPHMACSHA1_H_
#define WEBRTC_PC_SRTPHMACSHA1_H_

namespace cricket {

// libsrtp's HMAC-SHA1 (the authentication of suites 1 and 2) on OpenSSL's
// SHA-1: the keyed inner and outer states are made when a session is keyed,
// and each packet starts again from copies of them, allocating nothing. The
// packaged libsrtp runs HMAC on NSS, which hashes the padded key again for
// every packet. The tags are the same.
//
// Installs the authenticator in libsrtp's crypto kernel, which runs its
// known-answer self-test first; false (libsrtp's own kept) when that fails.
// Called after every libsrtp set-up, under the library's lock.
bool InstallSrtpHmacSha1();

}  // namespace cricket

#endif  // WEBRTC_PC_SRTPHMACSHA1_H_
