// The device, connection, TURN round-trip and live-subscribe reports: one
// report per event, whatever the report switch says.
#include "ua/api/stats_impl/stats_report.h"

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

// Report types 14, 58 and 59 belong to the connection, round-trip and live reports below; the
// audio and video device reports get theirs from the event type or kind.
constexpr int kIceStateReport = 14;
constexpr int kTurnRttReport = 58;
constexpr int kLiveSubscribeReport = 59;
constexpr char kLiveRemoteCallId[] = "cdn_live";

// The audio device report of an event type: report type and whether it
// carries the full key set; type 0 for none.
struct AudioEventReport {
  // Zero doubles as the "no report" mark, which works because no mapped event type uses report
  // type 0.
  int report_type;
  bool full;
};
// The mapping is a table and not an offset: event types 1 to 3 give 25 to 27, but type 4 gives 24
// with the short key set.
AudioEventReport AudioReportOf(int event_type) {
  switch (event_type) {
    case 1: return {25, true};
    case 2: return {26, true};
    case 3: return {27, true};
    case 4: return {24, false};
    default: return {0, false};
  }
}

// The state indexes the table directly, so it must lie in 0 to 6. CollectIceState lets only 2 to 6
// through; the first two names stay in the table to keep the others at their index.
const char* IceStateName(int state) {
  static const char* const kNames[] = {"new",    "checking",     "connected", "completed",
                                       "failed", "disconnected", "closed"};
  return kNames[state];
}

}  // namespace

void StatsReport::CollectAudioDeviceMsg(const AudioDeviceEventInfo& event) {
  RTC_LOG(LS_INFO) << "CollectAudioDeviceMsg, eventType: " << event.eventType
                   << ", audioMode: " << event.audioMode << ", audioLayer: " << event.audioLayer
                   << ", status: " << event.status << ", errorCode: " << event.errorCode
                   << ", cost: " << event.cost;
  RTC_LOG(LS_INFO) << "CollectAudioDeviceMsg, recordPortType: " << event.recordPortType
                   << ", recordPortName: " << event.recordPortName;
  RTC_LOG(LS_INFO) << "CollectAudioDeviceMsg, playoutPortType: " << event.playoutPortType
                   << ", playoutPortName: " << event.playoutPortName;
  // The lookup comes after the log lines, so an event type without a report still leaves its three
  // lines in the log.
  const AudioEventReport report = AudioReportOf(event.eventType);
  if (report.report_type == 0) return;
  StatsEventMap record = {{kAdt, std::to_string(event.audioLayer)},
                          {kRslt, std::to_string(event.status)},
                          {kAde, std::to_string(event.errorCode)},
                          {kAdrpt, std::to_string(event.recordPortType)},
                          {kAdrpn, event.recordPortName},
                          {kAdppt, std::to_string(event.playoutPortType)},
                          {kAdppn, event.playoutPortName}};
  // The full set adds three keys to the seven above. The status then goes out twice, under kRslt
  // and again under kAdr.
  if (report.full) {
    record[kAdm] = std::to_string(event.audioMode);
    record[kAdr] = std::to_string(event.status);
    record[kAcms] = std::to_string(event.cost);
  }
  SendAvStatsReport(record, report.report_type);
}

void StatsReport::CollectVideoDeviceMsg(const VideoDeviceEvent& event) {
  const int kind = event.type;
  // This range keeps the computed type within 31 to 46; a kind outside it is dropped without a log
  // line.
  if (kind < 0 || kind > 15) return;
  const StatsEventMap base = {{kRslt, std::to_string(event.result)},
                              {kVcms, std::to_string(event.interval)},
                              {kVde, std::to_string(event.error)}};
  // An empty record is still handed on below, so for kinds 7 to 10 and 15 the report type alone
  // tells what happened.
  StatsEventMap record;
  switch (kind) {
    case 0:
      record = base;
      record[kDen] = event.name;
      record[kWdth] = std::to_string(event.width);
      record[kHgt] = std::to_string(event.height);
      record[kOfps] = std::to_string(event.fps);
      break;
    // The renderer hands its one value (display mode, flip) in reserved1.
    case 4:
      record = base;
      record[kDen] = event.name;
      record[kVdm] = std::to_string(event.reserved1);
      break;
    case 5:
      record = base;
      record[kDen] = event.name;
      break;
    case 1: case 2: case 3: case 6:
      record = base;
      break;
    case 11: case 12: case 13:
      record = {{kDen, event.name}};
      break;
    case 14:
      // For this kind kRslt is filled from reserved1, not from event.result as in the base keys.
      record = {{kDen, event.name}, {kRslt, std::to_string(event.reserved1)}};
      break;
    default:  // 7 to 10 and 15 carry no keys of their own.
      break;
  }
  // Kinds 0 to 6 are report types 31 to 37, kinds 7 to 15 types 38 to 46.
  SendAvStatsReport(record, 31 + kind);
}

void StatsReport::CollectIceState(const std::string& call_id, int state,
                                  const std::string& remote_call_id) {
  // States 0 and 1 are not reported, and the same check keeps the index into the name table valid.
  if (state < 2 || state > 6) return;
  SendAvStatsReport(
      {{kCalid, call_id}, {kIcestate, IceStateName(state)}, {kRmtid, remote_call_id}},
      kIceStateReport);
}

void StatsReport::AddTurnRttSample(const TurnRttSample& sample) {
  StatsEventMap record;
  {
    // The lock covers filling the window and building the record; it is released before the send.
    rtc::CritScope lock(&operation_lock_);
    // The first sample of a window fixes its server and its time in milliseconds. Later samples
    // add only their round-trip time, even when they name another server.
    if (turn_count_ == 0) {
      turn_server_ = sample.server;
      turn_window_ms_ = rtc::TimeUTCMicros() / 1000;
    }
    turn_rtt_[turn_count_] = sample.rtt_ms;
    // The count wraps on the 30th sample: (29 + 1) % 30 is 0, so the early return is skipped and
    // the window is sent. The next sample then starts over at slot 0.
    turn_count_ = (turn_count_ + 1) % kTurnWindow;
    if (turn_count_ != 0) return;
    std::string values;
    for (int i = 0; i < kTurnWindow; ++i) {
      if (i > 0) values += ",";
      values += std::to_string(turn_rtt_[i]);
    }
    record = {{kTurnrtt, values}, {kTurnip, turn_server_}, {kCtm, std::to_string(turn_window_ms_)}};
  }
  SendAvStatsReport(record, kTurnRttReport);
}

void StatsReport::CollectLiveSubscribeResult(int result, uint64_t cost_ms) {
  // Held over both labels, so another thread taking this lock sees both tracks marked or neither.
  // The send runs under it too, which keeps the order of this lock before the queue's.
  rtc::CritScope lock(&operation_lock_);
  for (const char* label : {"video_label", "audio_label"}) {
    // The fixed call id makes repeated live results update one remote entry instead of adding new
    // ones.
    SetRemoteTrack(kLiveRemoteCallId, label, true);
  }
  SendAvStatsReport({{kRslt, std::to_string(result)}, {kSubtm, std::to_string(cost_ms)}},
                    kLiveSubscribeReport);
}
