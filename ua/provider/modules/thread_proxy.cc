#include "ua/provider/modules/thread_proxy.h"

#include <memory>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/thread.h"

ThreadProxy::ThreadProxy(rtc::Thread* thread) : thread_(thread) {
  RTC_LOG(LS_INFO) << "ThreadProxy::ctor";
}

ThreadProxy::~ThreadProxy() {
  RTC_LOG(LS_INFO) << "ThreadProxy::~dtor";
}

void ThreadProxy::Post(const rtc::Location& posted_from, ProxyTask* task) {
  thread_->Post(posted_from, this, 0, task);
}

void ThreadProxy::PostDelayed(const rtc::Location& posted_from,
                              int delay_ms,
                              ProxyTask* task) {
  thread_->PostDelayed(posted_from, delay_ms, this, 0, task);
}

void ThreadProxy::ClearPending() {
  thread_->Clear(this);
}

void ThreadProxy::OnMessage(rtc::Message* msg) {
  std::unique_ptr<ProxyTask> task(static_cast<ProxyTask*>(msg->data));
  msg->data = nullptr;
  if (task)
    task->Run();
}
