// The sample intake of the stats report object and its series operations.
#include "ua/api/stats_impl/stats_report.h"

void StatsReport::OnLocalStats(const StatsSampleSet& samples) { AddSamples(samples, true); }

void StatsReport::OnRemoteStats(const StatsSampleSet& samples) { AddSamples(samples, false); }

void StatsReport::AddSamples(const StatsSampleSet& samples, bool local) {
  // The listener is asked before the lock is taken, so that a stream
  // operation's thread never waits for it behind the lock.
  load_sampler_.Sample();
  const LoadFigures load = load_sampler_.Latest();
  // One sample per statistics routine run the delivery stands for.
  const uint32_t hop_count = hop_count_();
  const uint32_t rounds = hop_count >= 2 ? hop_count : 1;
  rtc::CritScope lock(&operation_lock_);
  for (uint32_t round = 0; round < rounds; ++round) {
    if (local) {
      series_.AddLocal(samples, load);
    } else {
      series_.AddRemote(samples, load);
    }
  }
}

void StatsReport::SendSeriesReport(const StatsEventMap& record, int report_type,
                                   const std::string& call_id, const std::string& remote_call_id) {
  msg_.Set(kCalid, call_id);
  msg_.Set(kRmtid, remote_call_id);
  SendAvStatsReport(record, report_type);
  msg_.Set(kCalid, "");
  msg_.Set(kRmtid, "");
}

void StatsReport::FlushSeries(int side, const std::string& remote_call_id) {
  rtc::CritScope lock(&operation_lock_);
  series_.Flush(side, remote_call_id);
}

void StatsReport::SetPublishedTrack(const std::string& track, bool published) {
  rtc::CritScope lock(&operation_lock_);
  series_.SetPublishedTrack(track, published);
}

void StatsReport::SetRemoteTrack(const std::string& remote_call_id, const std::string& track,
                                 bool subscribed) {
  rtc::CritScope lock(&operation_lock_);
  series_.SetRemoteTrack(remote_call_id, track, subscribed);
}

void StatsReport::SetPublishCallId(const std::string& call_id) {
  rtc::CritScope lock(&operation_lock_);
  series_.SetPublishCallId(call_id);
}

void StatsReport::ClearSeries() {
  rtc::CritScope lock(&operation_lock_);
  series_.Clear();
}
