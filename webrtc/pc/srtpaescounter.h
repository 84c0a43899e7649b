#ifndef WEBRTC_PC_SRTPAESCOUNTER_H_
#define WEBRTC_PC_SRTPAESCOUNTER_H_

namespace cricket {

// libsrtp's AES-128 counter mode (the cipher of suites 1 and 2, and the key
// derivation of every 128-bit suite) on one OpenSSL cipher context per key:
// the key schedule is made when a session is keyed, and a packet's keystream
// is its counter blocks encrypted with it. The packaged libsrtp runs this
// cipher on NSS, which makes and frees a cipher context for every packet.
// The bytes are the same.
//
// Installs the cipher in libsrtp's crypto kernel, which runs its known-answer
// self-test first; false (libsrtp's own cipher kept) when that fails. Called
// after every libsrtp set-up, under the library's lock.
bool InstallSrtpAesCounterMode();

}  // namespace cricket

#endif  // WEBRTC_PC_SRTPAESCOUNTER_H_
