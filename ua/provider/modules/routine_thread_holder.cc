/*
 * Runs one-shot closures and repeating tasks on a single owned thread. Closures go through the
 * proxy built over that thread, while repeating tasks are posted straight to it with the embedded
 * handler, which posts the task again after each run that returns true. The destructor needs the
 * queue cleared and the thread stopped before the proxy is released.
 */
#include "ua/provider/modules/routine_thread_holder.h"

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/socketserver.h"
#include "webrtc/rtc_base/thread.h"

namespace {

struct RepeatingTaskData : public rtc::MessageData {
  RepeatingTaskData(const rtc::Location& posted_from,
                    std::shared_ptr<RoutineTask> task,
                    uint32_t interval_ms)
      : posted_from(posted_from), task(std::move(task)), interval_ms(interval_ms) {}
  rtc::Location posted_from;
  std::shared_ptr<RoutineTask> task;
  uint32_t interval_ms;
};

}  // namespace

RoutineThreadHolder::RoutineThreadHolder(const std::string& name)
    : thread_(new rtc::Thread(rtc::SocketServer::CreateDefault())) {
  thread_->SetName(name, nullptr);
  RTC_CHECK(thread_->Start());
  proxy_ = std::make_shared<ThreadProxy>(thread_.get());
  started_ = true;
}

RoutineThreadHolder::~RoutineThreadHolder() {
  ClearPending();
  if (started_ && !thread_->IsQuitting())
    thread_->Stop();
  // Joined above; the handlers may go with the thread now.
  thread_.reset();
  proxy_.reset();
}

void RoutineThreadHolder::PostDelayedTask(const rtc::Location& posted_from,
                                          std::function<void()> task,
                                          uint32_t delay_ms) {
  proxy_->PostDelayed(posted_from, static_cast<int>(delay_ms),
                      new FunctionTask(std::move(task)));
}

void RoutineThreadHolder::PostRepeatingTask(const rtc::Location& posted_from,
                                            std::shared_ptr<RoutineTask> task,
                                            uint32_t interval_ms) {
  thread_->PostDelayed(posted_from, static_cast<int>(interval_ms),
                       &repeating_handler_, 0,
                       new RepeatingTaskData(posted_from, std::move(task),
                                             interval_ms));
}

// Removes only what is still queued; a task being run at that moment has already left the queue
// and is not affected.
void RoutineThreadHolder::ClearPending() {
  thread_->Clear(&repeating_handler_);
  proxy_->ClearPending();
}

void RoutineThreadHolder::RepeatingHandler::OnMessage(rtc::Message* msg) {
  // Takes ownership of the payload, so it is freed whether or not the task goes on; a repeat
  // allocates a new one.
  std::unique_ptr<RepeatingTaskData> data(
      static_cast<RepeatingTaskData*>(msg->data));
  msg->data = nullptr;
  // Posting only after Run returns means runs never overlap and the interval counts from the end
  // of a run: 10 ms of work at 996 ms starts about every 1006 ms.
  if (data->task->Run())
    holder_->PostRepeatingTask(data->posted_from, data->task,
                               data->interval_ms);
}
