#ifndef WEBRTC_SYSTEM_WRAPPERS_INCLUDE_CPU_FEATURES_WRAPPER_H_
#define WEBRTC_SYSTEM_WRAPPERS_INCLUDE_CPU_FEATURES_WRAPPER_H_

namespace webrtc {

enum CPUFeature {
  kSSE2 = 0,
  kSSE3 = 1,
};

// 1 when the processor has the feature, else 0 (also for unknown numbers).
int GetCPUInfo(int feature);

// The process-wide feature query the signal-processing code calls; it points
// to GetCPUInfo unless replaced.
typedef int (*CpuInfoFunction)(int feature);
extern CpuInfoFunction CpuHasFeature;

}  // namespace webrtc

#endif  // WEBRTC_SYSTEM_WRAPPERS_INCLUDE_CPU_FEATURES_WRAPPER_H_
