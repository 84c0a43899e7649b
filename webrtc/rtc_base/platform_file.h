#ifndef WEBRTC_RTC_BASE_PLATFORM_FILE_H_
#define WEBRTC_RTC_BASE_PLATFORM_FILE_H_

#include <cstdio>

namespace rtc {

typedef int PlatformFile;
constexpr PlatformFile kInvalidPlatformFileValue = -1;

// A stdio stream for writing over `file` (null on failure); closing the
// stream closes the descriptor.
FILE* FdopenPlatformFileForWriting(PlatformFile file);

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_PLATFORM_FILE_H_
