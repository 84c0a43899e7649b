/*
 * Builds what the collector tests need and takes it down in an order that respects who uses what.
 * The channels are created and destroyed on the worker thread, while the collector is built and
 * refreshed on the test's own thread. The collector owns the scripted source, and the fixture
 * keeps a plain pointer to it for scripting, which is valid until collector_ is reset. A test
 * typically scripts the source and the media channels, refreshes, and looks reports up with Report
 * and Text. Two refreshes in one test need NextRefreshTime or a longer step between them.
 */
#ifndef WEBRTC_PC_STATSCOLLECTOR_TESTSUPPORT_H_
#define WEBRTC_PC_STATSCOLLECTOR_TESTSUPPORT_H_

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/media/base/fakemediachannel.h"
#include "webrtc/p2p/base/fakedtlstransport.h"
#include "webrtc/pc/channeltestutil.h"
#include "webrtc/pc/statscollector.h"
#include "webrtc/pc/statscollector_scriptedsource.h"
#include "webrtc/pc/videochannel.h"
#include "webrtc/pc/voicechannel.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace webrtc {

// Real voice and video channels ("audio" and "video") over scripted media
// channels on their own threads, a scripted source that names them, and
// the collector over that source. Time runs on the fake clock.
class StatsCollectorFixture : public ::testing::Test {
 protected:
  StatsCollectorFixture() {
    // Moves the clock off zero, so a test's first refresh happens at kStartMs + 1000.
    clock_.AdvanceTimeMillis(1000);
    threads_.worker->Invoke<void>(RTC_FROM_HERE, [&] {
      auto voice_media = std::make_unique<cricket::FakeVoiceMediaChannel>();
      // The pointer is taken before ownership moves into the channel. It lets tests script the
      // media channel later and dangles once voice_ is gone.
      voice_media_ = voice_media.get();
      voice_ = std::make_unique<cricket::VoiceChannel>(
          threads_.worker.get(), threads_.network.get(),
          threads_.signaling.get(), std::move(voice_media), "audio", true,
          false);
      voice_->Init_w(&audio_rtp_, nullptr, &audio_rtp_, nullptr);
      auto video_media = std::make_unique<cricket::FakeVideoMediaChannel>();
      video_media_ = video_media.get();
      video_ = std::make_unique<cricket::VideoChannel>(
          threads_.worker.get(), threads_.network.get(),
          threads_.signaling.get(), std::move(video_media), "video", true,
          false);
      video_->Init_w(&video_rtp_, nullptr, &video_rtp_, nullptr);
    });
    auto source = std::make_unique<ScriptedStatsSource>();
    // Same pattern here: the collector takes the source over a few lines below, and source_ goes
    // on pointing into it.
    source_ = source.get();
    source_->SetThreads(threads_.network.get(), threads_.worker.get());
    source_->voice = voice_.get();
    source_->video = video_.get();
    source_->names.voice = ChannelNamePair{"audio", "transport0"};
    source_->names.video = ChannelNamePair{"video", "transport0"};
    collector_ = std::make_unique<FakeClockStatsCollector>(std::move(source));
  }
  ~StatsCollectorFixture() override {
    // The collector goes first because its source points at the channels. Flushing then runs what
    // is still queued before the worker destroys them.
    collector_.reset();
    threads_.FlushAll();
    threads_.worker->Invoke<void>(RTC_FROM_HERE, [&] {
      voice_.reset();
      video_.reset();
    });
  }

  // Voice and video on one transport with one RTP component.
  static SessionStats OneTransport(
      std::vector<cricket::ConnectionInfo> connections = {}) {
    SessionStats stats;
    // Both contents map to one transport name, which has to match the key in transport_stats and
    // the names given to the source.
    stats.proxy_to_transport = {{"audio", "transport0"},
                                {"video", "transport0"}};
    cricket::TransportChannelStats channel;
    channel.component = 1;
    channel.connection_infos = std::move(connections);
    stats.transport_stats["transport0"].transport_name = "transport0";
    stats.transport_stats["transport0"].channel_stats.push_back(channel);
    return stats;
  }

  // The report of that id, failing the test when there is none.
  const StatsReport* Report(const StatsReport::Id& id) {
    const StatsReport* report = collector_->reports()->Find(id);
    // A missing report is recorded as a failure but does not end the test, so callers can receive
    // null.
    EXPECT_NE(report, nullptr) << id->ToString();
    return report;
  }
  // The value's text, or "(none)".
  static std::string Text(const StatsReport* report,
                          StatsReport::StatsValueName name) {
    // A text of its own for a null report makes the comparison fail with a readable message
    // instead of dereferencing null.
    if (!report)
      return "(no report)";
    const StatsReport::Value* value = report->FindValue(name);
    return value ? value->ToString() : "(none)";
  }
  static StatsReport::Id SsrcId(uint32_t ssrc, StatsReport::Direction direction,
                                bool local = true) {
    // For example, ssrc 1 with kSend and |local| true has the text "ssrc_1_send".
    return StatsReport::NewIdWithDirection(
        local ? StatsReport::kStatsReportTypeSsrc
              : StatsReport::kStatsReportTypeRemoteSsrc,
        std::to_string(ssrc), direction);
  }
  void SetVoiceInfo(const cricket::VoiceMediaInfo& info) {
    // The media channel is changed on the worker thread. Invoke waits for the lambda, so capturing
    // |info| by reference is fine.
    threads_.worker->Invoke<void>(RTC_FROM_HERE,
                                  [&] { voice_media_->stats = info; });
  }
  void SetVideoInfo(const cricket::VideoMediaInfo& info) {
    threads_.worker->Invoke<void>(RTC_FROM_HERE,
                                  [&] { video_media_->stats = info; });
  }
  // Past the refresh gate.
  void NextRefreshTime() { clock_.AdvanceTimeMillis(50); }

  // Declared first and so destroyed last: the threads and channels below live entirely under the
  // fake clock.
  rtc::ScopedFakeClock clock_;
  cricket::ChannelThreads threads_;
  cricket::FakeDtlsTransport audio_rtp_{"transport0", 1};
  cricket::FakeDtlsTransport video_rtp_{"transport0", 1};
  cricket::FakeVoiceMediaChannel* voice_media_ = nullptr;
  cricket::FakeVideoMediaChannel* video_media_ = nullptr;
  std::unique_ptr<cricket::VoiceChannel> voice_;
  std::unique_ptr<cricket::VideoChannel> video_;
  ScriptedStatsSource* source_ = nullptr;
  std::unique_ptr<FakeClockStatsCollector> collector_;
};

}  // namespace webrtc

#endif  // WEBRTC_PC_STATSCOLLECTOR_TESTSUPPORT_H_
