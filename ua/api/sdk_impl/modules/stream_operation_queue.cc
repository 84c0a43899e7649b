#include "ua/api/sdk_impl/modules/stream_operation_queue.h"

namespace {

class StreamTask : public Looper::Task {
 public:
  StreamTask(std::string name, std::function<void()> body)
      : Looper::Task(std::move(name)), body_(std::move(body)) {}
  void Run() override { body_(); }

 private:
  std::function<void()> body_;
};

}  // namespace

bool PostStreamTask(const LooperHandle* looper, const std::string& name,
                    std::function<void()> body, uint32_t delay_ms) {
  return Looper::PostDelayed(looper, std::make_shared<StreamTask>(name, std::move(body)),
                             delay_ms);
}
