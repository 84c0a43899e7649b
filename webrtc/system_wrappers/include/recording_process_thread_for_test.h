#ifndef WEBRTC_SYSTEM_WRAPPERS_INCLUDE_RECORDING_PROCESS_THREAD_FOR_TEST_H_
#define WEBRTC_SYSTEM_WRAPPERS_INCLUDE_RECORDING_PROCESS_THREAD_FOR_TEST_H_

#include <algorithm>
#include <memory>
#include <vector>

#include "webrtc/system_wrappers/include/process_thread.h"

namespace webrtc {
namespace test {

// Keeps the registered modules and the wake-ups asked for, and runs
// nothing: the test calls the modules.
class RecordingProcessThread : public ProcessThread {
 public:
  void Start() override {}
  void Stop() override {}
  void WakeUp(Module* module) override { woken.push_back(module); }
  void PostTask(std::unique_ptr<rtc::QueuedTask>) override {}
  void RegisterModule(Module* module, const rtc::Location&) override { modules.push_back(module); }
  void DeRegisterModule(Module* module) override {
    modules.erase(std::remove(modules.begin(), modules.end(), module), modules.end());
  }
  std::vector<Module*> modules;
  std::vector<Module*> woken;
};

}  // namespace test
}  // namespace webrtc

#endif  // WEBRTC_SYSTEM_WRAPPERS_INCLUDE_RECORDING_PROCESS_THREAD_FOR_TEST_H_
