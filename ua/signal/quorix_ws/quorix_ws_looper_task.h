#ifndef UA_SIGNAL_QUORIX_WS_QUORIX_WS_LOOPER_TASK_H_
#define UA_SIGNAL_QUORIX_WS_QUORIX_WS_LOOPER_TASK_H_

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "ua/base/looper.h"

// A named looper task running one closure.
class QuorixWsLooperTask : public Looper::Task {
 public:
  QuorixWsLooperTask(std::string name, std::function<void()> work)
      : Looper::Task(std::move(name)), work_(std::move(work)) {}
  void Run() override { work_(); }

  static std::shared_ptr<Looper::Task> Make(std::string name, std::function<void()> work) {
    return std::make_shared<QuorixWsLooperTask>(std::move(name), std::move(work));
  }

 private:
  std::function<void()> work_;
};

#endif  // UA_SIGNAL_QUORIX_WS_QUORIX_WS_LOOPER_TASK_H_
