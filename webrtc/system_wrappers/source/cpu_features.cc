/*
 * Answers feature queries with 1 or 0 from CPUID leaf 1; an unsupported leaf or unknown feature
 * gives 0.
 */
#include "webrtc/system_wrappers/include/cpu_features_wrapper.h"

#include <cpuid.h>

namespace webrtc {

int GetCPUInfo(int feature) {
  unsigned int eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
    return 0;
  switch (feature) {
    case kSSE2:
      return (edx >> 26) & 1;
    case kSSE3:
      return ecx & 1;
    default:
      return 0;
  }
}

CpuInfoFunction CpuHasFeature = &GetCPUInfo;

}  // namespace webrtc
