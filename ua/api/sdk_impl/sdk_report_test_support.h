#ifndef UA_API_SDK_IMPL_SDK_REPORT_TEST_SUPPORT_H_
#define UA_API_SDK_IMPL_SDK_REPORT_TEST_SUPPORT_H_

// A statistics object for the SDK core tests: every report as one line in
// the current ReportLines. Tests only.

#include <sys/prctl.h>

#include <memory>
#include <string>
#include <vector>

#include "test/support/recorded_lines.h"
#include "ua/api/sdk_impl/sdk_statistics_services.h"

namespace sdk_test {

class ReportLines {
 public:
  void Add(const std::string& line) { lines_.Add(line); }
  std::vector<std::string> lines() { return lines_.Lines(); }
  size_t CountPrefix(const std::string& prefix) { return lines_.CountPrefix(prefix); }

  // The lines of the statistics objects made while `this` is current.
  static ReportLines*& Current() {
    static ReportLines* current = nullptr;
    return current;
  }

 private:
  kiv_test::RecordedLines lines_;
};

inline std::string ThreadName() {
  char name[32] = {0};
  prctl(PR_GET_NAME, name, 0, 0, 0);
  return name;
}

class RecordingStatsReport : public StatsReport {
 public:
  explicit RecordingStatsReport(ReportLines* lines) : lines_(lines) {}

  void SetTraceId(const std::string& id) override { lines_->Add("SetTraceId " + id); }
  void SetNetworkAccessType(const std::string& type) override {
    lines_->Add("SetNetworkAccessType " + type);
  }
  void ReportErrorInfo(const std::string& app, const std::string& session,
                       const std::string& user, const std::string& channel,
                       const std::string& error, int type, int64_t time) override {
    lines_->Add("ReportErrorInfo " + app + "|" + session + "|" + user + "|" + channel + "|" +
                error + "|" + std::to_string(type) + "|" + std::to_string(time));
  }
  void ReportLogFileError(const std::string& session, int type,
                          const std::string& message) override {
    lines_->Add("ReportLogFileError " + session + "|" + std::to_string(type) + "|" + message);
  }
  void CollectVideoDeviceMsg(const VideoDeviceEvent& event) override {
    lines_->Add("CollectVideoDeviceMsg " + std::to_string(event.type) + " " +
                std::to_string(event.error));
  }
  // Only a poll that took an anomaly leaves a line.
  void CollectAudioDeviceMsg(const AudioDeviceEventInfo& event) override {
    lines_->Add("CollectAudioDeviceMsg " + std::to_string(event.eventType) + " " +
                std::to_string(event.audioMode) + " " + std::to_string(event.status) + " " +
                std::to_string(event.errorCode) + " " + ThreadName());
  }
  void CollectMediaEnable(const std::string& call_id, const std::string& remote_id,
                          const std::string& media_type, int is_remote, bool enable) override {
    lines_->Add("CollectMediaEnable " + call_id + "|" + remote_id + "|" + media_type + "|" +
                std::to_string(is_remote) + "|" + std::to_string(enable));
  }
  void CollectAudioDeviceError(bool taken, const AudioDeviceAnomaly& anomaly) override {
    if (!taken) return;
    lines_->Add("CollectAudioDeviceError " + std::to_string(anomaly.flags) + " " +
                std::to_string(anomaly.record_error) + " " + std::to_string(anomaly.playout_error));
  }
  void SetBrixTarget(const std::string& bucket, const std::string& endpoint) override {
    lines_->Add("SetBrixTarget " + bucket + "|" + endpoint);
  }
  // The secret and the token stay out of the lines.
  void SetLogCredentials(const std::string& key_id, const std::string&, const std::string&,
                         const std::string& endpoint, const std::string& project,
                         const std::string& logstore) override {
    lines_->Add("SetLogCredentials " + key_id + "|" + endpoint + "|" + project + "|" + logstore);
  }
  // The shared report information of a join: the identity, the environment,
  // what the device and load callables answer, and the flush request.
  void SetSharedInfo(const std::string& session, const std::string& channel,
                     const std::string& app, const std::string& user, const std::string& version,
                     const std::string& group) override {
    lines_->Add("SetSharedInfo " + session + "|" + channel + "|" + app + "|" + user + "|" +
                version + "|" + group);
  }
  void SetEnvironment(const std::string& environment) override {
    lines_->Add("SetEnvironment " + environment);
  }
  void CollectDeviceInfo(const std::function<std::string()>& fetch) override {
    lines_->Add("CollectDeviceInfo " + fetch());
  }
  void SetReportCallback(const std::function<std::string()>& load_report) override {
    lines_->Add("SetReportCallback " + load_report());
  }
  void FlushNextEvent() override { lines_->Add("FlushNextEvent"); }
  void AddTurnRttSample(const TurnRttSample& sample) override {
    lines_->Add("AddTurnRttSample " + sample.server + " " + std::to_string(sample.rtt_ms));
  }
  void CollectLiveSubscribeResult(int result, uint64_t cost_ms) override {
    lines_->Add("CollectLiveSubscribeResult " + std::to_string(result) + " " +
                std::to_string(cost_ms));
  }

 private:
  ReportLines* const lines_;
};

// Installs the recording statistics object for the SDK cores made in its lifetime.
class ScopedRecordingStatsReport {
 public:
  ScopedRecordingStatsReport() {
    ReportLines::Current() = &lines;
    SetSdkStatisticsFactory([] {
      SdkStatistics statistics;
      statistics.report = std::make_shared<RecordingStatsReport>(ReportLines::Current());
      return statistics;
    });
  }
  ~ScopedRecordingStatsReport() {
    SetSdkStatisticsFactory(nullptr);
    ReportLines::Current() = nullptr;
  }
  ScopedRecordingStatsReport(const ScopedRecordingStatsReport&) = delete;
  ScopedRecordingStatsReport& operator=(const ScopedRecordingStatsReport&) = delete;

  ReportLines lines;
};

}  // namespace sdk_test

#endif  // UA_API_SDK_IMPL_SDK_REPORT_TEST_SUPPORT_H_
