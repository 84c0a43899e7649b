#ifndef WEBRTC_PC_SRTPLIBRARY_H_
#define WEBRTC_PC_SRTPLIBRARY_H_

namespace cricket {

// The process-wide side of libsrtp: set up once by the first context that
// needs it, shut down on request. Every operation runs under the global spin
// lock, so sessions on different threads may be keyed at the same time.
//
// Shutting libsrtp down under a live context would leave that context
// pointing into a torn-down crypto kernel, so a shutdown requested while
// contexts live is deferred until the last of them is released.
class SrtpLibrary {
 public:
  SrtpLibrary() = delete;

  // Sets libsrtp up when it is not, counting no context; false when the
  // set-up failed (the first context then tries again).
  static bool SetUp();
  // Sets libsrtp up when it is not, and counts one context about to be
  // created; false (nothing counted) when the set-up failed.
  static bool AcquireContext();
  // One counted context is gone (deallocated, or its creation failed); runs
  // a deferred shutdown when it was the last.
  static void ReleaseContext();
  // Shuts libsrtp down now, or when the last live context is released.
  static void Shutdown();

  static bool IsInitializedForTesting();
  // How many times libsrtp has been set up in this process.
  static int SetUpCountForTesting();
};

}  // namespace cricket

#endif  // WEBRTC_PC_SRTPLIBRARY_H_
