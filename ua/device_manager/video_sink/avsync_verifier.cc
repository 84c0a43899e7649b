/*
 * Holds the process-wide verifier, which tests can replace, and reduces a frame to a coarse colour
 * code. Rounding the samples lets slightly altered colours still give the same code.
 */
#include "ua/device_manager/video_sink/avsync_verifier.h"

#include <atomic>

#include "webrtc/rtc_base/logging.h"

namespace {

std::atomic<AvsyncVerifier*> g_testing_instance{nullptr};

}  // namespace

AvsyncVerifier* AvsyncVerifier::Instance() {
  static AvsyncVerifier production;
  AvsyncVerifier* testing = g_testing_instance.load();
  return testing ? testing : &production;
}

// The pointer is not owned: `verifier` has to stay alive until null is set again.
void AvsyncVerifier::SetInstanceForTesting(AvsyncVerifier* verifier) {
  g_testing_instance.store(verifier);
}

void AvsyncVerifier::OnYuvColorPicked(int32_t code, int64_t time_ms) {
  RTC_LOG_TAG(LS_WARNING, "PAAS_DM", "AvsyncVerifier")
      << "OnYuvColorPicked c " << code << " at " << time_ms
      << ": the A/V sync verifier is not available yet";
}

int32_t ColorMark(const RawVideoFrame& frame) {
  if (!frame.planes[0] || !frame.planes[1] || !frame.planes[2]) return -1;
  const int32_t y0 = frame.planes[0][frame.strides[0] / 2];
  const uint8_t u0 = frame.planes[1][frame.strides[1] / 2];
  const uint8_t v0 = frame.planes[2][frame.strides[2] / 2];
  // Rounds to the nearest multiple of 50: 124 gives 100, 125 gives 150 and 255 gives 250.
  const int32_t y = (y0 + 25) / 50 * 50;
  // Samples from 64 to 191 give 128, lower ones 0.
  const int32_t u = static_cast<uint8_t>(u0 + 64) & 0x80;  // in 8 bits: 192 and up wrap to 0
  const int32_t v = static_cast<uint8_t>(v0 + 64) & 0x80;
  return (y << 16) | (u << 8) | v;
}
