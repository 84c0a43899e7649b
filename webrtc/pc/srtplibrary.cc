/*
 * Keeps the process-wide libsrtp set-up in step with the contexts that use it. The public calls
 * take the global lock and then work on an initialized flag, a live count and a pending shutdown;
 * the helpers ending in Locked assume that lock is already held. A successful AcquireContext must
 * be matched by one ReleaseContext, since the count decides when a deferred shutdown runs.
 */
#include "webrtc/pc/srtplibrary.h"

#include <srtp2/srtp.h>

#include <cstdint>

#include "webrtc/pc/srtpaescounter.h"
#include "webrtc/pc/srtpexternalhmac.h"
#include "webrtc/pc/srtphmacsha1.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/logging.h"

namespace cricket {
namespace {

// All of the state below is guarded by this spin-lock cell.
volatile int32_t g_lock = 0;
bool g_initialized = false;
bool g_shutdown_pending = false;
int g_live_contexts = 0;
int g_set_up_count = 0;

void HandleEvent(srtp_event_data_t* event) {
  // Events of a session with null user data are dropped; SrtpSession clears the pointer before it
  // deallocates its context.
  if (srtp_get_user_data(event->session) == nullptr)
    return;
  switch (event->event) {
    case event_ssrc_collision:
      RTC_LOG(LS_INFO) << "SRTP event: SSRC collision";
      break;
    case event_key_soft_limit:
      RTC_LOG(LS_INFO) << "SRTP event: reached soft key usage limit";
      break;
    case event_key_hard_limit:
      RTC_LOG(LS_INFO) << "SRTP event: reached hard key usage limit";
      break;
    case event_packet_index_limit:
      RTC_LOG(LS_INFO) << "SRTP event: reached hard packet limit (2^48 packets)";
      break;
    default:
      RTC_LOG(LS_INFO) << "SRTP event: unknown " << event->event;
      break;
  }
}

// libsrtp's own set-up, with the external HMAC type registered and our AES
// counter mode and HMAC-SHA1 in place of its own (see srtpaescounter.h,
// srtphmacsha1.h): every set-up loads libsrtp's afresh. GCM stays libsrtp's.
bool SetUpLocked() {
  srtp_err_status_t err = srtp_init();
  if (err != srtp_err_status_ok) {
    RTC_LOG(LS_ERROR) << "Failed to init SRTP, err=" << err;
    return false;
  }
  err = srtp_install_event_handler(&HandleEvent);
  if (err != srtp_err_status_ok) {
    RTC_LOG(LS_ERROR) << "Failed to install SRTP event handler, err=" << err;
    return false;
  }
  err = RegisterExternalHmacModule();
  if (err != srtp_err_status_ok) {
    RTC_LOG(LS_ERROR) << "Failed to initialize fake auth, err=" << err;
    return false;
  }
  InstallSrtpAesCounterMode();
  // The result is not needed: when the replacement is refused, libsrtp's own HMAC-SHA1 stays in
  // use and set-up still succeeds.
  InstallSrtpHmacSha1();
  // Set last, so a failure above leaves it false and the next SetUp or AcquireContext runs the
  // whole sequence again.
  g_initialized = true;
  ++g_set_up_count;
  return true;
}

void ShutdownLocked() {
  g_shutdown_pending = false;
  const srtp_err_status_t err = srtp_shutdown();
  // On failure g_initialized stays true while the pending request is already cleared, so it takes
  // another Shutdown call to try again.
  if (err != srtp_err_status_ok) {
    RTC_LOG(LS_ERROR) << "srtp_shutdown failed. err=" << err;
    return;
  }
  g_initialized = false;
}

}  // namespace

bool SrtpLibrary::SetUp() {
  rtc::GlobalLockScope lock(&g_lock);
  return g_initialized || SetUpLocked();
}

bool SrtpLibrary::AcquireContext() {
  rtc::GlobalLockScope lock(&g_lock);
  if (!g_initialized && !SetUpLocked())
    return false;
  // A context keyed now keeps libsrtp alive: a pending shutdown is dropped.
  g_shutdown_pending = false;
  ++g_live_contexts;
  return true;
}

void SrtpLibrary::ReleaseContext() {
  rtc::GlobalLockScope lock(&g_lock);
  --g_live_contexts;
  // With two contexts and a shutdown pending, the first release takes the count to 1 and does
  // nothing more; the second reaches 0 and shuts libsrtp down.
  if (g_live_contexts == 0 && g_shutdown_pending && g_initialized)
    ShutdownLocked();
}

void SrtpLibrary::Shutdown() {
  rtc::GlobalLockScope lock(&g_lock);
  if (!g_initialized)
    return;
  if (g_live_contexts > 0) {
    g_shutdown_pending = true;
    return;
  }
  ShutdownLocked();
}

bool SrtpLibrary::IsInitializedForTesting() {
  rtc::GlobalLockScope lock(&g_lock);
  return g_initialized;
}

int SrtpLibrary::SetUpCountForTesting() {
  rtc::GlobalLockScope lock(&g_lock);
  return g_set_up_count;
}

}  // namespace cricket
