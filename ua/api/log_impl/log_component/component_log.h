#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_COMPONENT_LOG_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_COMPONENT_LOG_H_

// The log component's own log file: level-3 lines only, each
// "[Y\M\D h.m.s]<tag>: <text>" in local time without leading zeros, the
// text cut to 2047 bytes. Without a data directory nothing is written and
// no file is opened. Any thread.
constexpr int kComponentLogWritten = 3;
// The tag of every line of the log component.
constexpr char kComponentLogTag[] = "LogComponent";

void componentLog(const char* tag, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Tests see every line, of every level, before it is filtered.
using ComponentLogObserver = void (*)(int level, const char* text);
void SetComponentLogObserverForTesting(ComponentLogObserver observer);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_COMPONENT_LOG_H_
