#include "webrtc/rtc_base/opensslstartup.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>

#include <atomic>

namespace rtc {
namespace {

std::atomic<bool> g_initialized{false};
std::atomic<VerificationCallback> g_verification_callback{nullptr};

}  // namespace

bool InitializeSSL(VerificationCallback callback) {
  if (OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS |
                           OPENSSL_INIT_LOAD_CRYPTO_STRINGS,
                       nullptr) != 1) {
    return false;
  }
  // Seeds from the system the first time; a pool that cannot be seeded makes
  // every later random draw fail, which the callers report.
  RAND_poll();
  g_verification_callback = callback;
  g_initialized = true;
  return true;
}

bool CleanupSSL() {
  // Frees the calling thread's OpenSSL state (its random generator) now: the
  // SDK ends on a looper thread that is detached and may still be ending when
  // the process exits, after OpenSSL's exit handler made that state
  // unreachable.
  OPENSSL_thread_stop();
  return g_initialized.exchange(false);
}

VerificationCallback GetSSLVerificationCallback() {
  return g_verification_callback;
}

}  // namespace rtc
