// Signalling-thread time of one statistics round of the provider (a
// blocking refresh of every peer connection: 1 publish and N = 1, 4, 8
// subscribe), over real voice and video channels with scripted media
// channels on shared worker and network threads. Beside it, in the same
// run, the non-blocking refresh of the same connections, which only copies
// what the background cycles fetched: the blocking figure is read against
// it. (One RTC gathering is not measured here: the RTC collector runs over
// a whole peer connection, which cannot be built yet.)

#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/media/base/fakemediachannel.h"
#include "webrtc/p2p/base/fakedtlstransport.h"
#include "webrtc/pc/statscollector_scriptedsource.h"
#include "webrtc/pc/videochannel.h"
#include "webrtc/pc/voicechannel.h"
#include "webrtc/rtc_base/thread.h"

namespace webrtc {
namespace {

// A collector whose clock moves 50 ms per read, so that no refresh of the
// benchmark is turned away by the refresh gate.
class SteppingStatsCollector : public StatsCollector {
 public:
  using StatsCollector::StatsCollector;
  double GetTimeNow() override { return now_ms_ += 50; }

 private:
  double now_ms_ = 1.6e12;
};

// One peer connection as the collector sees it: a voice and a video
// channel with one stream each way, a transport with one connection.
struct ScriptedConnection {
  ScriptedConnection(rtc::Thread* worker, rtc::Thread* network,
                     rtc::Thread* signaling, uint32_t first_ssrc)
      : audio_rtp("transport", 1), video_rtp("transport", 1) {
    cricket::VoiceMediaInfo voice_info;
    voice_info.senders.emplace_back();
    voice_info.senders.back().add_ssrc(first_ssrc);
    voice_info.receivers.emplace_back();
    voice_info.receivers.back().add_ssrc(first_ssrc + 1);
    cricket::VideoMediaInfo video_info;
    video_info.senders.emplace_back();
    video_info.senders.back().add_ssrc(first_ssrc + 2);
    video_info.receivers.emplace_back();
    video_info.receivers.back().add_ssrc(first_ssrc + 3);
    worker->Invoke<void>(RTC_FROM_HERE, [&] {
      auto voice_media = std::make_unique<cricket::FakeVoiceMediaChannel>();
      voice_media->stats = voice_info;
      voice = std::make_unique<cricket::VoiceChannel>(
          worker, network, signaling, std::move(voice_media), "audio", true,
          false);
      voice->Init_w(&audio_rtp, nullptr, &audio_rtp, nullptr);
      auto video_media = std::make_unique<cricket::FakeVideoMediaChannel>();
      video_media->stats = video_info;
      video = std::make_unique<cricket::VideoChannel>(
          worker, network, signaling, std::move(video_media), "video", true,
          false);
      video->Init_w(&video_rtp, nullptr, &video_rtp, nullptr);
    });
    auto scripted = std::make_unique<ScriptedStatsSource>();
    scripted->SetThreads(network, worker);
    scripted->voice = voice.get();
    scripted->video = video.get();
    scripted->names.voice = ChannelNamePair("audio", "transport");
    scripted->names.video = ChannelNamePair("video", "transport");
    for (uint32_t ssrc = first_ssrc; ssrc < first_ssrc + 4; ssrc += 2) {
      scripted->local_tracks[ssrc] = "local" + std::to_string(ssrc);
      scripted->remote_tracks[ssrc + 1] = "remote" + std::to_string(ssrc);
    }
    SessionStats stats;
    stats.proxy_to_transport = {{"audio", "transport"}, {"video", "transport"}};
    cricket::TransportChannelStats channel;
    channel.component = 1;
    cricket::ConnectionInfo connection;
    connection.best_connection = true;
    connection.local_candidate.set_id("local");
    connection.remote_candidate.set_id("remote");
    channel.connection_infos.push_back(connection);
    stats.transport_stats["transport"].channel_stats.push_back(channel);
    scripted->SetSessionStats(stats);
    collector = std::make_unique<SteppingStatsCollector>(std::move(scripted));
    worker_ = worker;
  }
  ~ScriptedConnection() {
    collector.reset();
    worker_->Invoke<void>(RTC_FROM_HERE, [&] {
      voice.reset();
      video.reset();
    });
  }

  cricket::FakeDtlsTransport audio_rtp;
  cricket::FakeDtlsTransport video_rtp;
  std::unique_ptr<cricket::VoiceChannel> voice;
  std::unique_ptr<cricket::VideoChannel> video;
  std::unique_ptr<SteppingStatsCollector> collector;
  rtc::Thread* worker_ = nullptr;
};

void RunRound(benchmark::State& state, bool blocking) {
  std::unique_ptr<rtc::Thread> worker = rtc::Thread::Create();
  std::unique_ptr<rtc::Thread> network = rtc::Thread::Create();
  worker->Start();
  network->Start();
  {
    std::vector<std::unique_ptr<ScriptedConnection>> connections;
    const int count = 1 + static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
      connections.push_back(std::make_unique<ScriptedConnection>(
          worker.get(), network.get(), rtc::Thread::Current(), 1000 + 10 * i));
    }
    // Let the background cycles hold their first results.
    for (auto& connection : connections)
      connection->collector->UpdateStats(
          PeerConnectionInterface::kStatsOutputLevelStandard);
    network->Invoke<void>(RTC_FROM_HERE, [] {});
    worker->Invoke<void>(RTC_FROM_HERE, [] {});
    for (auto _ : state) {
      for (auto& connection : connections) {
        if (blocking)
          connection->collector->UpdateStatsBlocking(
              PeerConnectionInterface::kStatsOutputLevelStandard);
        else
          connection->collector->UpdateStats(
              PeerConnectionInterface::kStatsOutputLevelStandard);
      }
    }
    state.counters["connections"] = count;
  }
  worker->Stop();
  network->Stop();
}

void BM_BlockingRefreshRound(benchmark::State& state) { RunRound(state, true); }
void BM_NonBlockingRefreshRound(benchmark::State& state) {
  RunRound(state, false);
}
BENCHMARK(BM_BlockingRefreshRound)->Arg(1)->Arg(4)->Arg(8)->UseRealTime();
BENCHMARK(BM_NonBlockingRefreshRound)->Arg(1)->Arg(4)->Arg(8)->UseRealTime();

}  // namespace
}  // namespace webrtc
