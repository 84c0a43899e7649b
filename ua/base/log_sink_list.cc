#include "ua/base/log_sink_list.h"

LogSinkList* LogSinkList::Instance() {
  static LogSinkList* const instance = new LogSinkList();
  return instance;
}

void LogSinkList::AddSink(Sink* sink, std::shared_ptr<Sink> owner) {
  if (!sink)
    return;
  rtc::MutexLock lock(&mutex_);
  sinks_.emplace_back(sink, std::move(owner));
}

void LogSinkList::RemoveSink(Sink* sink) {
  rtc::MutexLock lock(&mutex_);
  sinks_.remove_if([sink](const auto& entry) { return entry.first == sink; });
}

bool LogSinkList::Dispatch(int level, const std::string& text) {
  int minimum = min_level();
  if (level < minimum || minimum == kLevelOff)
    return false;
  rtc::MutexLock lock(&mutex_);
  for (const auto& entry : sinks_) {
    std::shared_ptr<Sink> keep_alive = entry.second;
    entry.first->OnLog(level, text);
  }
  return true;
}
