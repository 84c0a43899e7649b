#ifndef WEBRTC_SYSTEM_WRAPPERS_INCLUDE_MODULE_H_
#define WEBRTC_SYSTEM_WRAPPERS_INCLUDE_MODULE_H_

#include <stdint.h>

namespace webrtc {

class ProcessThread;

// Periodic work driven by a ProcessThread, at the interval the module asks for.
class Module {
 public:
  // Milliseconds until the module wants its next Process call; negative when
  // the call is overdue.
  virtual int64_t TimeUntilNextProcess() = 0;
  // The periodic work, on the process thread.
  virtual void Process() = 0;
  // The process thread that now serves the module, or null once detached.
  virtual void ProcessThreadAttached(ProcessThread* /*process_thread*/) {}

 protected:
  ~Module() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_SYSTEM_WRAPPERS_INCLUDE_MODULE_H_
