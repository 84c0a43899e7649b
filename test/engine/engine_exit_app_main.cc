// An application of the engine library's code that ends normally, for the
// exit test: it asks for an engine over a port range the library refuses (so
// no service starts), then makes a log manager of the log service at
// localhost:<port> in the log component the library carries, queues one
// event "application ends" and returns from main. The event is sent only
// when the manager's producer is ended, which the component's exit handler
// does.
//
//   engine_exit_app <log directory> <log service port>
//
// Exit status: 0 when the event was queued; 2 bad arguments, 3 an engine was
// made, 4 no manager, 5 the event was refused.
#include <cstdlib>
#include <string>

#include "ua/api/linux_api/linux_engine/include/kiv_rtc_engine.h"
#include "ua/api/log_impl/log_component/log_manager.h"
#include "ua/api/log_impl/log_component/log_util.h"

int main(int argc, char* argv[]) {
  if (argc != 3) return 2;
  if (CreateKivRTCEngineInstance(nullptr, 0, 0, argv[1], "", false) != nullptr) return 3;
  const std::string endpoint = std::string("http://localhost:") + argv[2];
  LogManagerImp* events = createLogManager("app-key-id", "app-key-secret", "", endpoint.c_str());
  if (!events) return 4;
  events->setProjectAndLogstore("app-project", "app-events");
  return events->addLevel1Log("application ends") == 0 ? 0 : 5;
}
