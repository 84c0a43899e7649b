#ifndef UA_API_STATS_IMPL_STATS_MSG_H_
#define UA_API_STATS_IMPL_STATS_MSG_H_

#include <map>
#include <string>

#include "ua/api/stats_impl/stats_key.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// An outgoing event: short key text to value text.
using StatsEvent = std::map<std::string, std::string>;

// The shared part of every report (device, application, user, channel and
// session fields) and the builder of the two outgoing event forms. Every
// event takes a snapshot of the shared fields under the lock.
class StatsMsg {
 public:
  StatsMsg();
  ~StatsMsg();
  StatsMsg(const StatsMsg&) = delete;
  StatsMsg& operator=(const StatsMsg&) = delete;

  // Merges the fields into the shared part, overwriting equal keys.
  void Attach(const StatsEventMap& fields);
  // Sets one shared field; keys below 1 are refused ("error in key").
  void Set(int32_t key, const std::string& value);

  // Every shared field, "evetid", "tm" and the own fields packed into "args";
  // a shared field keeps its value over the three added ones.
  StatsEvent BuildAvStatsEvent(const StatsEventMap& fields, const std::string& event_id);
  // Only the shared fields a log event may carry, "evetid", "tm", and the own
  // fields as keys of their own (they win over the shared ones).
  StatsEvent BuildLogEvent(const StatsEventMap& fields, const std::string& event_id);

 private:
  // The shared entries that pass the filter (all when it is null), then
  // "evetid" and "tm" unless a shared entry holds them.
  StatsEvent Compose(const std::string& event_id, bool (*keep)(const std::string&));

  rtc::Mutex mutex_;
  StatsEvent shared_ RTC_GUARDED_BY(mutex_);
};

// Key numbers to their short texts, in key order.
StatsEvent ConvertKeyMap(const StatsEventMap& fields);
// "text=value" for each field in key order, joined by "&"; nothing escaped.
std::string PackArgs(const StatsEventMap& fields);
// Whether a shared key goes into log events.
bool IsLogEventSharedKey(const std::string& key_text);

#endif  // UA_API_STATS_IMPL_STATS_MSG_H_
