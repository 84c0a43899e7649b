// The library's one exported function: starts the core service, learns its
// port from the hand-off segment and builds the engine that connects to it.
#include <cstdlib>
#include <string>

#include "ua/api/linux_api/linux_engine/include/kiv_rtc_engine.h"
#include "ua/api/linux_api/linux_engine/kiv_rtc_engine_impl.h"
#include "ua/api/linux_api/linux_engine/lifecycle_reporter.h"
#include "ua/api/linux_api/linux_engine/service_launcher.h"
#include "ua/api/log_impl/log_uploader.h"
#include "webrtc/modules/video_coding/codecs/fakeh264/shm/nexo_ipc_port_shm.h"
#include "webrtc/rtc_base/logging.h"

namespace {

// Time a killed service child is given to be reaped.
constexpr int kReapWaitMs = 2000;

int32_t ParsePort(const char* text) {
  const long port = strtol(text, nullptr, 10);
  return (port > 0 && port <= 65535) ? static_cast<int32_t>(port) : 0;
}

}  // namespace

extern "C" KIV_RTC_API KivRTCEngine* CreateKivRTCEngineInstance(
    KivRTCEngineEventHandler* observer, int32_t min_port, int32_t max_port, const char* log_path,
    const char* service_dir, bool h5_mode) {
  const std::string base_log_path =
      (log_path != nullptr && log_path[0] != '\0') ? std::string(log_path) : "/tmp";
  LogUpLoader::SetInitialRootPath(base_log_path + "/Kiv_RTC_Log_Agent");
  LogUpLoader::Instance()->WriteLog(__FILE__, __LINE__, 3, "LinuxServerAgent", "Log Initialize");
  LifecycleReporter::ReportCreateInstance();

  const pid_t pid = StartCoreService(min_port, max_port, service_dir, base_log_path, h5_mode);
  int32_t port = 0;
  if (pid > 0) {
    char buffer[kPortShmSize] = {0};
    if (ReadPortShm(pid, buffer) == 0) port = ParsePort(buffer);
  }
  RTC_LOG(LS_INFO) << "CreateKivRTCEngine" << " getPort: " << port;
  if (pid > 0) RemovePortShm(pid);

  if (port <= 0) {
    LifecycleReporter::ReportCreateInstanceError();
    // A child that gave no port is of no use: end it rather than leave it running.
    if (pid > 0 && KillCoreService(pid)) {
      for (int waited = 0; waited < kReapWaitMs && !IsCoreServiceReaped(pid); waited += 50) {
        WaitForChildExitWakeup(50);
      }
    }
    return nullptr;
  }
  return new KivRTCEngineImpl(observer, pid, port);
}
