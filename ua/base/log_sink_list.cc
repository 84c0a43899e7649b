/*
 * Forwards registration and delivery to a shared ListenerList, after a level check that takes no
 * lock.
 */
#include "ua/base/log_sink_list.h"

#include <utility>

LogSinkList* LogSinkList::Instance() {
  static LogSinkList* const instance = new LogSinkList();
  return instance;
}

void LogSinkList::AddSink(Sink* sink, std::shared_ptr<Sink> owner) {
  sinks_.Add(sink, std::move(owner));
}

void LogSinkList::RemoveSink(Sink* sink) {
  sinks_.Remove(sink);
}

bool LogSinkList::Dispatch(int level, const std::string& text) {
  int minimum = min_level();
  // The second test is needed for a line of level 7, which is not below a minimum of 7.
  if (level < minimum || minimum == kLevelOff)
    return false;
  sinks_.ForEach([&](Sink* sink) { sink->OnLog(level, text); });
  return true;
}
