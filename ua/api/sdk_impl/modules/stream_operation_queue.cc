/*
 * Wraps a closure in a named looper task, posts it with the delay and returns PostDelayed's
 * answer.
 */
#include "ua/api/sdk_impl/modules/stream_operation_queue.h"

bool PostStreamTask(const LooperHandle* looper, const std::string& name,
                    std::function<void()> body, uint32_t delay_ms) {
  return Looper::PostDelayed(looper, Looper::ClosureTask::Make(name, std::move(body)),
                             delay_ms);
}
