#ifndef UA_BASE_RTC_LOGGER_H_
#define UA_BASE_RTC_LOGGER_H_

#include <atomic>
#include <memory>
#include <string>

#include "ua/base/listener_list.h"
#include "ua/base/log_sink_list.h"
#include "webrtc/rtc_base/logging.h"

// The bridge from the stream logger to the log file writers: every line it
// receives gets a time stamp and goes to its listeners. It also receives the
// looper's trace lines through the LogSinkList, whose level it sets.
// Levels: 0..7 (7 off); see ToLoggingSeverity for the stream-logger mapping.
class LoggerSource : public rtc::LogSink, public LogSinkList::Sink {
 public:
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void OnLogLine(const std::string& text) = 0;
  };

  // The stream-logger severity of a level; unknown levels give WARNING.
  static rtc::LoggingSeverity ToLoggingSeverity(int level);

  explicit LoggerSource(int level);
  LoggerSource(const LoggerSource&) = delete;
  LoggerSource& operator=(const LoggerSource&) = delete;
  ~LoggerSource() override;

  // Re-registers with the stream logger at the level's severity and sets the
  // process-wide LogSinkList level (4 for a level outside 0..7).
  virtual void SetLevel(int level);
  // `owner` keeps the listener alive while a line is delivered to it. Lines
  // are delivered with no lock of this source held, so a listener may be
  // called from several threads at once.
  virtual void AddListener(Listener* listener, std::shared_ptr<Listener> owner);
  // Removes every entry of this listener; once this returns, other threads'
  // lines no longer reach it.
  virtual void RemoveListener(Listener* listener);

  // rtc::LogSink: a finished stream-logger line.
  void OnLogMessage(const std::string& message) override;
  // LogSinkList::Sink: a trace line of the system's own components.
  void OnLog(int level, const std::string& text) override;

 private:
  void Deliver(const std::string& text);

  std::atomic<int> level_;
  ListenerList<Listener> listeners_;
};

// Makes and destroys log sources; owners keep the source in a shared pointer
// whose deleter calls Destroy.
class LoggerSourceFactory {
 public:
  static LoggerSourceFactory* Instance();

  virtual LoggerSource* Create(int level);
  // Deletes the source; null is ignored.
  virtual void Destroy(LoggerSource* source);

 protected:
  LoggerSourceFactory() = default;
  virtual ~LoggerSourceFactory() = default;
};

#endif  // UA_BASE_RTC_LOGGER_H_
