#include "webrtc/system_wrappers/include/cpu_info.h"

#include <unistd.h>

#include <atomic>

#include "webrtc/rtc_base/logging.h"

namespace webrtc {

uint32_t CpuInfo::DetectNumberOfCores() {
  // Concurrent first calls may each compute and log; they store one value.
  static std::atomic<uint32_t> number_of_cores{0};
  uint32_t cores = number_of_cores.load(std::memory_order_relaxed);
  if (cores == 0) {
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    cores = online > 0 ? static_cast<uint32_t>(online) : 0;
    RTC_LOG(LS_INFO) << "Available number of cores: " << cores;
    number_of_cores.store(cores, std::memory_order_relaxed);
  }
  return cores;
}

}  // namespace webrtc
