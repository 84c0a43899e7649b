#include "webrtc/modules/audio_coding/codecs/audio_network_adaptor/audio_network_adaptor_impl.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_temp_dir.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace webrtc {
namespace {

class RecordingEventLog : public RtcEventLog {
 public:
  bool StartLogging(const std::string&, int64_t) override { return false; }
  bool StartLogging(rtc::PlatformFile, int64_t) override { return false; }
  void StopLogging() override {}
  void LogAudioNetworkAdaptation(const EncoderRuntimeConfig& config) override {
    logged.push_back(config);
  }
  std::vector<EncoderRuntimeConfig> logged;
};

// Decides what the test scripts; records what it was told.
class ScriptedController : public Controller {
 public:
  explicit ScriptedController(std::vector<std::string>* calls, std::string name)
      : calls_(calls), name_(std::move(name)) {}
  void UpdateNetworkMetrics(const NetworkMetrics& m) override {
    std::string text = name_ + " metrics";
    if (m.uplink_bandwidth_bps) text += " bw=" + std::to_string(*m.uplink_bandwidth_bps);
    if (m.rtt_ms) text += " rtt=" + std::to_string(*m.rtt_ms);
    if (m.overhead_bytes_per_packet) text += " oh=" + std::to_string(*m.overhead_bytes_per_packet);
    if (m.target_audio_bitrate_bps) text += " target";
    if (m.uplink_packet_loss_fraction) text += " loss";
    if (m.uplink_recoverable_packet_loss_fraction) text += " recoverable";
    calls_->push_back(text);
  }
  void MakeDecision(EncoderRuntimeConfig* config) override {
    calls_->push_back(name_ + " decides");
    if (decision.bitrate_bps) config->bitrate_bps = decision.bitrate_bps;
    if (decision.uplink_packet_loss_fraction)
      config->uplink_packet_loss_fraction = decision.uplink_packet_loss_fraction;
    if (decision.frame_length_ms) config->frame_length_ms = decision.frame_length_ms;
  }
  EncoderRuntimeConfig decision;

 private:
  std::vector<std::string>* calls_;
  std::string name_;
};

class ScriptedManager : public ControllerManager {
 public:
  std::vector<Controller*> GetSortedControllers(const NetworkMetrics& metrics) override {
    last_sorted_rtt = metrics.rtt_ms;
    return {sorted.begin(), sorted.end()};
  }
  std::vector<Controller*> GetControllers() const override { return {all.begin(), all.end()}; }
  std::vector<Controller*> all, sorted;
  std::optional<int> last_sorted_rtt;
};

// What reached a debug dump writer, kept past the writer's end.
struct DumpRecord {
  std::vector<std::string> dumps;
  bool destroyed = false;
};

class RecordingDumpWriter : public DebugDumpWriter {
 public:
  explicit RecordingDumpWriter(DumpRecord* record) : record_(record) {}
  ~RecordingDumpWriter() override { record_->destroyed = true; }
  void DumpNetworkMetrics(const NetworkMetrics& m, int64_t timestamp_ms) override {
    record_->dumps.push_back("metrics at " + std::to_string(timestamp_ms) +
                             " rtt=" + std::to_string(m.rtt_ms.value_or(-1)) +
                             " bw=" + std::to_string(m.uplink_bandwidth_bps.value_or(-1)));
  }
  void DumpEncoderRuntimeConfig(const EncoderRuntimeConfig& config, int64_t timestamp_ms) override {
    record_->dumps.push_back("config at " + std::to_string(timestamp_ms) +
                             " bitrate=" + std::to_string(config.bitrate_bps.value_or(-1)));
  }

 private:
  DumpRecord* const record_;
};

struct Fixture {
  explicit Fixture(std::unique_ptr<DebugDumpWriter> dump_writer = nullptr) {
    auto owned = std::make_unique<ScriptedManager>();
    manager = owned.get();
    manager->all = {&a, &b};
    manager->sorted = {&b, &a};
    AudioNetworkAdaptorImpl::Config config;
    config.event_log = &log;
    adaptor = std::make_unique<AudioNetworkAdaptorImpl>(config, std::move(owned),
                                                        std::move(dump_writer));
  }
  std::vector<std::string> calls;
  ScriptedController a{&calls, "a"}, b{&calls, "b"};
  RecordingEventLog log;
  ScriptedManager* manager;
  std::unique_ptr<AudioNetworkAdaptorImpl> adaptor;
};

TEST(AudioNetworkAdaptorImplTest, ObservationsReachEveryControllerAndDecisionsComeSorted) {
  Fixture f;
  f.adaptor->SetRtt(80);
  f.adaptor->SetOverhead(40);
  f.adaptor->SetUplinkBandwidth(30000);
  f.adaptor->SetTargetAudioBitrate(20000);
  f.adaptor->SetUplinkPacketLossFraction(0.1f);
  f.adaptor->SetUplinkRecoverablePacketLossFraction(0.05f);
  f.a.decision.bitrate_bps = 10000;
  f.b.decision.bitrate_bps = 20000;
  const EncoderRuntimeConfig config = f.adaptor->GetEncoderRuntimeConfig();
  EXPECT_EQ(10000, config.bitrate_bps);  // a decides last and overwrites b
  EXPECT_EQ(80, f.manager->last_sorted_rtt);
  EXPECT_EQ((std::vector<std::string>{"a metrics rtt=80", "b metrics rtt=80", "a metrics oh=40",
                                      "b metrics oh=40", "a metrics bw=30000", "b metrics bw=30000",
                                      "a metrics target", "b metrics target", "a metrics loss",
                                      "b metrics loss", "a metrics recoverable",
                                      "b metrics recoverable", "b decides", "a decides"}),
            f.calls);
}

TEST(AudioNetworkAdaptorImplTest, EventLogThresholds) {
  const struct {
    const char* name;
    std::optional<int> first_bitrate, second_bitrate;
    std::optional<float> first_loss, second_loss;
    bool second_logged;
  } cases[] = {
      {"20000 to 24999", 20000, 24999, {}, {}, false},
      {"20000 to 25000", 20000, 25000, {}, {}, true},
      {"8000 to 10000", 8000, 10000, {}, {}, true},
      {"8000 to 9999", 8000, 9999, {}, {}, false},
      {"loss 0.1 to 0.149", {}, {}, 0.1f, 0.149f, false},
      {"loss 0.1 to 0.15", {}, {}, 0.1f, 0.15f, true},
      {"bitrate dropped", 20000, {}, {}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.a.decision.bitrate_bps = c.first_bitrate;
    f.a.decision.uplink_packet_loss_fraction = c.first_loss;
    f.adaptor->GetEncoderRuntimeConfig();
    ASSERT_EQ(1u, f.log.logged.size());  // the first config with a field set
    f.a.decision.bitrate_bps = c.second_bitrate;
    f.a.decision.uplink_packet_loss_fraction = c.second_loss;
    f.adaptor->GetEncoderRuntimeConfig();
    EXPECT_EQ(c.second_logged ? 2u : 1u, f.log.logged.size());
  }
  Fixture f;
  f.a.decision.frame_length_ms = 20;
  f.adaptor->GetEncoderRuntimeConfig();
  f.adaptor->GetEncoderRuntimeConfig();
  f.a.decision.frame_length_ms = 60;
  f.adaptor->GetEncoderRuntimeConfig();
  ASSERT_EQ(2u, f.log.logged.size());
  EXPECT_EQ(60, f.log.logged[1].frame_length_ms);
}

// The writer given at construction sees the latest value of every
// observation after each one and every decided configuration, at the
// clock's time; StartDebugDump puts a writer in its place that writes
// nothing into the file, and StopDebugDump drops it. The controllers hear
// the same either way.
TEST(AudioNetworkAdaptorImplTest, DebugDumpWriterSeesLatestObservationsAndDecisions) {
  rtc::ScopedFakeClock clock;
  clock.AdvanceTimeMillis(1000);
  DumpRecord record;
  Fixture f(std::make_unique<RecordingDumpWriter>(&record));
  f.adaptor->SetRtt(80);
  clock.AdvanceTimeMillis(20);
  f.adaptor->SetUplinkBandwidth(30000);
  f.a.decision.bitrate_bps = 24000;
  f.adaptor->GetEncoderRuntimeConfig();
  EXPECT_EQ((std::vector<std::string>{"metrics at 1000 rtt=80 bw=-1",
                                      "metrics at 1020 rtt=80 bw=30000",
                                      "config at 1020 bitrate=24000"}),
            record.dumps);

  kiv_test::ScopedTempDir dir;
  const std::string path = dir.File("ana_dump");
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, file);
  kiv_test::CapturingLogSink log;
  f.adaptor->StartDebugDump(file);
  EXPECT_TRUE(record.destroyed);  // replaced
  EXPECT_EQ(1, log.Count("StartDebugDump: the debug dump writes nothing into the file"));
  f.calls.clear();
  f.adaptor->SetOverhead(40);
  EXPECT_EQ(24000, f.adaptor->GetEncoderRuntimeConfig().bitrate_bps);
  f.adaptor->StopDebugDump();
  f.adaptor->SetRtt(90);
  fclose(file);
  EXPECT_EQ(3u, record.dumps.size());
  EXPECT_EQ("", dir.Read("ana_dump"));
  EXPECT_EQ((std::vector<std::string>{"a metrics oh=40", "b metrics oh=40", "b decides",
                                      "a decides", "a metrics rtt=90", "b metrics rtt=90"}),
            f.calls);
}

TEST(AudioNetworkAdaptorImplTest, NoEventLogNoRecords) {
  auto manager = std::make_unique<ScriptedManager>();
  AudioNetworkAdaptorImpl adaptor({}, std::move(manager));
  adaptor.SetRtt(10);
  EXPECT_FALSE(adaptor.GetEncoderRuntimeConfig().bitrate_bps);
}

}  // namespace
}  // namespace webrtc
