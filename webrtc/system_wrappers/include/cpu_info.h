#ifndef WEBRTC_SYSTEM_WRAPPERS_INCLUDE_CPU_INFO_H_
#define WEBRTC_SYSTEM_WRAPPERS_INCLUDE_CPU_INFO_H_

#include <stdint.h>

namespace webrtc {

class CpuInfo {
 public:
  // The number of online processors, found once and cached (a result of 0
  // is asked again next time).
  static uint32_t DetectNumberOfCores();

  CpuInfo() = delete;
};

}  // namespace webrtc

#endif  // WEBRTC_SYSTEM_WRAPPERS_INCLUDE_CPU_INFO_H_
