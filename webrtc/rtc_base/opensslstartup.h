#ifndef WEBRTC_RTC_BASE_OPENSSLSTARTUP_H_
#define WEBRTC_RTC_BASE_OPENSSLSTARTUP_H_

namespace rtc {

// A last word on a peer certificate (an OpenSSL X509*) that the library's
// chain verification rejected: true accepts it.
typedef bool (*VerificationCallback)(void* cert);

// Loads OpenSSL's error strings and algorithms and makes sure its random
// pool is seeded; stores |callback| (replacing an earlier one). Called once
// when the SDK starts, before any TLS, DTLS, digest or random work. OpenSSL
// 3 locks its own shared state, so no locking callbacks are installed.
bool InitializeSSL(VerificationCallback callback = nullptr);

// Undoes InitializeSSL and frees the calling thread's OpenSSL state. False
// when InitializeSSL has not run.
bool CleanupSSL();

// The callback stored by InitializeSSL, or null.
VerificationCallback GetSSLVerificationCallback();

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_OPENSSLSTARTUP_H_
