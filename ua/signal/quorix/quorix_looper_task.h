#ifndef UA_SIGNAL_QUORIX_QUORIX_LOOPER_TASK_H_
#define UA_SIGNAL_QUORIX_QUORIX_LOOPER_TASK_H_

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "ua/base/looper.h"

// A named looper task running one function: the unit of work of the HTTP
// session, its stack and its transactions.
class QuorixLooperTask : public Looper::Task {
 public:
  QuorixLooperTask(std::string name, std::function<void()> work)
      : Looper::Task(std::move(name)), work_(std::move(work)) {}
  void Run() override { work_(); }

  static std::shared_ptr<Looper::Task> Make(std::string name, std::function<void()> work) {
    return std::make_shared<QuorixLooperTask>(std::move(name), std::move(work));
  }

 private:
  std::function<void()> work_;
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_LOOPER_TASK_H_
