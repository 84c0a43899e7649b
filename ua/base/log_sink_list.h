#ifndef UA_BASE_LOG_SINK_LIST_H_
#define UA_BASE_LOG_SINK_LIST_H_

#include <atomic>
#include <memory>
#include <string>

#include "ua/base/listener_list.h"

// The process-wide list of receivers of the system's own trace lines (the
// looper's "exec: " lines). Its minimum level is set by the log source, so one
// level setting governs both this list and the stream logger.
class LogSinkList {
 public:
  // Levels run from 0 to 7; 7 means off.
  static constexpr int kLevelOff = 7;

  class Sink {
   public:
    virtual ~Sink() = default;
    virtual void OnLog(int level, const std::string& text) = 0;
  };

  // The one instance, created on first use and kept to process exit.
  static LogSinkList* Instance();

  LogSinkList(const LogSinkList&) = delete;
  LogSinkList& operator=(const LogSinkList&) = delete;

  // Appends the sink; `owner` keeps it alive while a line is delivered (a sink
  // registering itself passes an owner that does not delete it). Null is ignored.
  void AddSink(Sink* sink, std::shared_ptr<Sink> owner);
  // Removes every entry of this sink; once this returns, other threads'
  // deliveries no longer reach it.
  void RemoveSink(Sink* sink);
  // Hands the text to every sink in order, with no lock held (sinks may be
  // called from several threads at once); false, without locking, when the
  // level is below the minimum level or the list is off.
  bool Dispatch(int level, const std::string& text);

  int min_level() const { return min_level_.load(std::memory_order_relaxed); }
  void set_min_level(int level) { min_level_.store(level, std::memory_order_relaxed); }

 private:
  LogSinkList() = default;

  ListenerList<Sink> sinks_;
  std::atomic<int> min_level_{kLevelOff};
};

#endif  // UA_BASE_LOG_SINK_LIST_H_
