#ifndef UA_DEVICE_MANAGER_VIDEO_SINK_AVSYNC_VERIFIER_H_
#define UA_DEVICE_MANAGER_VIDEO_SINK_AVSYNC_VERIFIER_H_

#include <stdint.h>

#include "ua/video_process/raw_video_frame.h"

// The receiving end's audio/video lag meter of test runs: render proxies
// report each colour mark of a remote view when it ends, on the provider's
// signalling thread. The pairing with the audio side comes with the
// verifier itself: the process's instance answers that it is not available
// yet (a log line per report).
class AvsyncVerifier {
 public:
  static AvsyncVerifier* Instance();
  // Tests: Instance answers `verifier` until it is reset with null.
  static void SetInstanceForTesting(AvsyncVerifier* verifier);

  virtual ~AvsyncVerifier() = default;
  // A video mark of `code` ended; its last frame came at `time_ms`.
  virtual void OnYuvColorPicked(int32_t code, int64_t time_ms);
};

// The colour mark of an I420 frame, (Y << 16) | (U << 8) | V of the samples
// at half the stride of each plane's first row: Y to a multiple of 50, U
// and V to 0 or 128. -1 for a frame without planes.
int32_t ColorMark(const RawVideoFrame& frame);

#endif  // UA_DEVICE_MANAGER_VIDEO_SINK_AVSYNC_VERIFIER_H_
