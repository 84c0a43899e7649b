#include "ua/base/rtc_logger.h"

#include <time.h>

#include <utility>

#include "webrtc/rtc_base/timeutils.h"

namespace {

constexpr int kLevelOff = LogSinkList::kLevelOff;
constexpr int kOutOfRangeSinkListLevel = 4;
constexpr time_t kUtcPlus8Seconds = 8 * 3600;

// "[2019-03-01 16:05:09.042] " in UTC+8, whatever the machine's time zone.
std::string Utc8Stamp() {
  int64_t micros = rtc::TimeUTCMicros();
  time_t seconds = static_cast<time_t>(micros / 1000000) + kUtcPlus8Seconds;
  struct tm broken_down;
  gmtime_r(&seconds, &broken_down);
  char text[64];
  size_t length = strftime(text, sizeof(text), "[%Y-%m-%d %H:%M:%S.", &broken_down);
  snprintf(text + length, sizeof(text) - length, "%03d] ",
           static_cast<int>((micros / 1000) % 1000));
  return text;
}

}  // namespace

rtc::LoggingSeverity LoggerSource::ToLoggingSeverity(int level) {
  switch (static_cast<unsigned>(level)) {
    case 0:
    case 1:
      return rtc::LS_SENSITIVE;
    case 2:
      return rtc::LS_VERBOSE;
    case 3:
      return rtc::LS_INFO;
    case 4:
      return rtc::LS_WARNING;
    case 5:
    case 6:
      return rtc::LS_ERROR;
    case 7:
      return rtc::LS_NONE;
    default:
      return rtc::LS_WARNING;
  }
}

LoggerSource::LoggerSource(int level) : level_(level) {
  rtc::LogMessage::SetThreadIdPrefix(true);
  // The list holds a plain reference: the source unregisters before it dies.
  LogSinkList::Instance()->AddSink(this,
                                   std::shared_ptr<LogSinkList::Sink>(this, [](LogSinkList::Sink*) {}));
  SetLevel(level);
}

LoggerSource::~LoggerSource() {
  rtc::LogMessage::RemoveLogSink(this);
  LogSinkList::Instance()->RemoveSink(this);
}

void LoggerSource::SetLevel(int level) {
  unsigned in_range = static_cast<unsigned>(level);
  LogSinkList::Instance()->set_min_level(in_range <= kLevelOff ? level
                                                               : kOutOfRangeSinkListLevel);
  rtc::LogMessage::RemoveLogSink(this);
  rtc::LogMessage::AddLogSink(this, ToLoggingSeverity(level));
  level_ = level;
}

void LoggerSource::AddListener(Listener* listener, std::shared_ptr<Listener> owner) {
  listeners_.Add(listener, std::move(owner));
}

void LoggerSource::RemoveListener(Listener* listener) {
  listeners_.Remove(listener);
}

void LoggerSource::OnLogMessage(const std::string& message) {
  if (level_ == kLevelOff)
    return;
  Deliver(Utc8Stamp() + message);
}

void LoggerSource::OnLog(int level, const std::string& text) {
  if (level_ == kLevelOff)
    return;
  rtc::LoggingSeverity severity = ToLoggingSeverity(level);
  RTC_LOG_V(severity) << text;
  Deliver(text);
}

void LoggerSource::Deliver(const std::string& text) {
  listeners_.ForEach([&](Listener* listener) { listener->OnLogLine(text); });
}

LoggerSourceFactory* LoggerSourceFactory::Instance() {
  static LoggerSourceFactory instance;
  return &instance;
}

LoggerSource* LoggerSourceFactory::Create(int level) {
  return new LoggerSource(level);
}

void LoggerSourceFactory::Destroy(LoggerSource* source) {
  delete source;
}
