#ifndef WEBRTC_RTC_BASE_HEAP_POLICY_H_
#define WEBRTC_RTC_BASE_HEAP_POLICY_H_

namespace rtc {

// Fixes the C library's mmap threshold at its start value (128 KiB), so that
// every large block (a picture plane, a codec's working buffer) is mapped on
// its own and handed back to the system when it is freed, for the whole life
// of the process. Left alone, glibc raises the threshold to the size of each
// mapped block that is freed: after the video encoder's first, 1920x1920
// buffers are freed for the camera's size, every later picture buffer comes
// from an arena, and each change of the picture size leaves the arena's freed
// buffers resident for good (some 5 MB per encoder). Called once at the start
// of a program, before its threads; true when the C library took it.
bool KeepLargeBlocksMapped();

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_HEAP_POLICY_H_
