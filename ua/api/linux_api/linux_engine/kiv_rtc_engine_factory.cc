// The library's one exported function: starts the core service, learns its
// port from the hand-off segment and builds the engine that connects to it.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ua/api/linux_api/linux_engine/include/kiv_rtc_engine.h"
#include "ua/api/linux_api/linux_engine/kiv_rtc_engine_impl.h"
#include "ua/api/linux_api/linux_engine/lifecycle_reporter.h"
#include "ua/api/linux_api/linux_engine/service_launcher.h"
#include "ua/api/log_impl/log_component/log_util.h"
#include "ua/api/log_impl/log_serialize/log_uploader.h"
#include "ua/nexo_shm/nexo_ipc_port_shm.h"
#include "webrtc/rtc_base/logging.h"

namespace {

// How long a child whose end was seen is given to be reapable (a tracer may
// still hold it).
constexpr int kExitedReapWaitMs = 1000;

int32_t ParsePort(const char* text) {
  const long port = strtol(text, nullptr, 10);
  return (port > 0 && port <= 65535) ? static_cast<int32_t>(port) : 0;
}

// The service binds a port drawn from the range: one outside 1..65535 would
// make it listen outside what the application asked for.
bool IsUsablePortRange(int32_t min_port, int32_t max_port) {
  return min_port >= 1 && max_port <= 65535 && min_port <= max_port;
}

}  // namespace

extern "C" KIV_RTC_API KivRTCEngine* CreateKivRTCEngineInstance(
    KivRTCEngineEventHandler* observer, int32_t min_port, int32_t max_port, const char* log_path,
    const char* service_dir, bool h5_mode) {
  // Registered on the first call rather than at load: the library's own
  // initialisers run before those of the log component linked into it, so
  // a handler registered then would run after the component's objects are
  // destroyed.
  RegisterLogComponentAtExit();
  const std::string base_log_path =
      (log_path != nullptr && log_path[0] != '\0') ? std::string(log_path) : "/tmp";
  const std::string log_dir = base_log_path + "/Kiv_RTC_Log_Agent";
  LogUpLoader::SetInitialRootPath(log_dir);  // also makes the directory
  LogUpLoader::Instance()->WriteLog(__FILE__, __LINE__, 3, "LinuxServerAgent", "Log Initialize");
  LifecycleReporter::ReportCreateInstance();

  if (!IsUsablePortRange(min_port, max_port)) {
    RTC_LOG(LS_ERROR) << "CreateKivRTCEngine refused port range " << min_port << ".." << max_port
                      << ": it must lie within 1..65535";
    LifecycleReporter::ReportCreateInstanceError();
    return nullptr;
  }
  int start_error = 0;
  std::unique_ptr<CoreServiceChild> service =
      StartCoreService(min_port, max_port, service_dir, base_log_path, h5_mode, &start_error);
  int32_t port = 0;
  if (service) {
    // Only a port that the child itself published is taken: a text another
    // process wrote, or none, fails the creation. A child that ends first
    // ends the wait at once.
    char buffer[kPortShmSize] = {0};
    const int read = ReadPortShm(service->pid(), buffer, service->exit_descriptor());
    if (read == 0) port = ParsePort(buffer);
    RemovePortShm(service->pid());
    if (read == kPortShmWriterExited) {
      service->WaitForExit(kExitedReapWaitMs);  // Ended already: reaped at once.
      RTC_LOG(LS_ERROR) << "CreateKivRTCEngine: the service exited before it published a port,"
                        << " status " << service->exit_status();
    }
  } else {
    RTC_LOG(LS_ERROR) << "CreateKivRTCEngine could not start the service: "
                      << strerror(start_error);
  }
  RTC_LOG(LS_INFO) << "CreateKivRTCEngine" << " getPort: " << port;

  if (port <= 0) {
    LifecycleReporter::ReportCreateInstanceError();
    // A child that gave no port is of no use: it is ended and reaped.
    KillCoreService(service.get());
    return nullptr;
  }
  return new KivRTCEngineImpl(observer, std::move(service), port);
}
