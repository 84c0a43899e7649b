/*
 * Puts a stdio write stream over an open descriptor; unlike fopen, fdopen does not truncate with
 * "w".
 */
#include "webrtc/rtc_base/platform_file.h"

namespace rtc {

FILE* FdopenPlatformFileForWriting(PlatformFile file) {
  return fdopen(file, "w");
}

}  // namespace rtc
