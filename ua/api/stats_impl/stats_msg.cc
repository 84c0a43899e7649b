/*
 * Keeps the shared fields by text key and builds outgoing events from them. Both builders start
 * from Compose, which copies the shared fields under the lock and adds event id and time; the own
 * fields are placed after the lock is released. Which value wins rests on the map call: emplace
 * keeps an entry already there, operator[] overwrites it.
 */
#include "ua/api/stats_impl/stats_msg.h"

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

StatsEvent ConvertKeyMap(const StatsEventMap& fields) {
  StatsEvent converted;
  if (fields.empty()) {
    RTC_LOG(LS_WARNING) << "map to be converted is empty";
    return converted;
  }
  for (const auto& field : fields) converted.emplace(StatsKeyToString(field.first), field.second);
  return converted;
}

std::string PackArgs(const StatsEventMap& fields) {
  std::string packed;
  for (const auto& field : fields) {
    // Each packed field contains at least "=", so the text is empty only before the first one.
    if (!packed.empty()) packed += '&';
    packed += StatsKeyToString(field.first) + "=" + field.second;
  }
  return packed;
}

bool IsLogEventSharedKey(const std::string& key_text) {
  // kTm and kEvetid are listed, so shared values of these two pass the filter and win over the
  // ones Compose adds.
  static const StatsKey kLogEventSharedKeys[] = {
      kDen, kDeb, kCput, kOsn, kOsv, kUdid, kTraceid, kAcs, kCar,
      kSdkvrs, kTm, kApid, kUsrid, kUsrn, kChannelid, kSesid, kEvetid, kInstid};
  for (StatsKey key : kLogEventSharedKeys) {
    if (StatsKeyToString(key) == key_text) return true;
  }
  return false;
}

StatsMsg::StatsMsg() = default;

StatsMsg::~StatsMsg() { RTC_LOG(LS_VERBOSE) << "relase shared part of stats report"; }

void StatsMsg::Attach(const StatsEventMap& fields) {
  if (fields.empty()) {
    RTC_LOG(LS_WARNING) << "nothing to attach";
    return;
  }
  // Converted before locking, so the lock covers only the merge.
  const StatsEvent converted = ConvertKeyMap(fields);
  rtc::MutexLock lock(&mutex_);
  for (const auto& entry : converted) shared_[entry.first] = entry.second;
}

void StatsMsg::Set(int32_t key, const std::string& value) {
  if (key < 1) {
    RTC_LOG(LS_WARNING) << "error in key";
    return;
  }
  rtc::MutexLock lock(&mutex_);
  shared_[StatsKeyToString(key)] = value;
}

StatsEvent StatsMsg::Compose(const std::string& event_id, bool (*keep)(const std::string&)) {
  StatsEvent event;
  {
    rtc::MutexLock lock(&mutex_);
    for (const auto& entry : shared_) {
      if (!keep || keep(entry.first)) event.insert(entry);
    }
  }
  event.emplace(StatsKeyToString(kEvetid), event_id);
  event.emplace(StatsKeyToString(kTm), std::to_string(rtc::TimeUTCMicros() / 1000));
  return event;
}

StatsEvent StatsMsg::BuildAvStatsEvent(const StatsEventMap& fields, const std::string& event_id) {
  StatsEvent event = Compose(event_id, nullptr);
  event.emplace(StatsKeyToString(kArgs), PackArgs(fields));
  return event;
}

StatsEvent StatsMsg::BuildLogEvent(const StatsEventMap& fields, const std::string& event_id) {
  StatsEvent event = Compose(event_id, &IsLogEventSharedKey);
  // Assignment lets an own field replace any entry of the same text, "tm" and "evetid" included.
  for (const auto& field : fields) event[StatsKeyToString(field.first)] = field.second;
  return event;
}
