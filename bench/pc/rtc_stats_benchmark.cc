// Signalling-thread time of one RTC statistics gathering of a peer
// connection with N = 1, 4, 8 local and remote audio and video tracks
// (each with its send or receive stream, one transport with one
// connection), over a scripted peer connection: the time blocked inside
// GetStatsReport (the signalling half, media info and track ids) and the
// whole round until the merged report is answered. Beside them, in the same
// run, a request answered from the cache.

#include <memory>
#include <string>

#include "benchmark/benchmark.h"
#include "webrtc/pc/audiotrack.h"
#include "webrtc/pc/mediastream.h"
#include "webrtc/pc/rtcstatscollector_scriptedsource.h"
#include "webrtc/pc/scriptedrtpendpoints.h"
#include "webrtc/pc/videotrack.h"
#include "webrtc/pc/videotracksource.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/thread.h"

namespace webrtc {
namespace {

class CountingCallback : public RTCStatsCollectorCallback {
 public:
  void OnReportReady(const rtc::scoped_refptr<const RTCStatsReport>&) override {
    ++answered;
  }
  int answered = 0;
};

class Gathering {
 public:
  Gathering(int tracks, int64_t cache_lifetime_us)
      : worker_(rtc::Thread::Create()), network_(rtc::Thread::Create()) {
    worker_->Start();
    network_->Start();
    auto* source = new RTCStatsScriptedSource(rtc::Thread::Current(),
                                              worker_.get(), network_.get());
    auto local = MediaStream::Create("local");
    auto remote = MediaStream::Create("remote");
    source->voice_.reset(new cricket::VoiceMediaInfo());
    source->video_.reset(new cricket::VideoMediaInfo());
    for (int i = 0; i < tracks; ++i) {
      const uint32_t ssrc = 1000 + 4 * i;
      const std::string n = std::to_string(i);
      auto mic = AudioTrack::Create("mic" + n, nullptr);
      auto cam = VideoTrack::Create("cam" + n, video_source_.get(), nullptr);
      auto peer_mic = AudioTrack::Create("peer_mic" + n, nullptr);
      auto peer_cam =
          VideoTrack::Create("peer_cam" + n, video_source_.get(), nullptr);
      local->AddTrack(mic.get());
      local->AddTrack(cam.get());
      remote->AddTrack(peer_mic.get());
      remote->AddTrack(peer_cam.get());
      source->senders_.push_back(
          ScriptedRtpSender::Create(cricket::MEDIA_TYPE_AUDIO, mic, ssrc));
      source->senders_.push_back(
          ScriptedRtpSender::Create(cricket::MEDIA_TYPE_VIDEO, cam, ssrc + 1));
      source->receivers_.push_back(ScriptedRtpReceiver::Create(
          cricket::MEDIA_TYPE_AUDIO, peer_mic, {ssrc + 2}));
      source->receivers_.push_back(ScriptedRtpReceiver::Create(
          cricket::MEDIA_TYPE_VIDEO, peer_cam, {ssrc + 3}));
      source->voice_->senders.emplace_back();
      source->voice_->senders.back().add_ssrc(ssrc);
      source->video_->senders.emplace_back();
      source->video_->senders.back().add_ssrc(ssrc + 1);
      source->voice_->receivers.emplace_back();
      source->voice_->receivers.back().add_ssrc(ssrc + 2);
      source->video_->receivers.emplace_back();
      source->video_->receivers.back().add_ssrc(ssrc + 3);
    }
    source->local_streams_->AddStream(local.get());
    source->remote_streams_->AddStream(remote.get());
    source->pairs_.voice = ChannelNamePair("audio", "bundle");
    source->pairs_.video = ChannelNamePair("video", "bundle");
    source->session_stats_.reset(new SessionStats());
    source->session_stats_->proxy_to_transport = {{"audio", "bundle"},
                                                  {"video", "bundle"}};
    cricket::TransportChannelStats channel;
    channel.component = 1;
    channel.connection_infos.emplace_back();
    channel.connection_infos.back().best_connection = true;
    source->session_stats_->transport_stats["bundle"].channel_stats = {channel};
    collector_ = RTCStatsCollector::Create(
        std::unique_ptr<RTCStatsCollector::Source>(source), cache_lifetime_us);
  }
  ~Gathering() {
    collector_->WaitForPendingGathering();
    collector_ = nullptr;
    network_->Stop();
    worker_->Stop();
  }

  // Returns once the report is answered; spins on the queue so that the
  // round is not rounded up to the queue's millisecond waits.
  void Request(CountingCallback* callback) {
    const int before = callback->answered;
    collector_->GetStatsReport(callback);
    while (callback->answered == before)
      rtc::Thread::Current()->ProcessMessages(0);
  }
  RTCStatsCollector* collector() { return collector_.get(); }

 private:
  rtc::scoped_refptr<VideoTrackSource> video_source_ =
      new rtc::RefCountedObject<VideoTrackSource>(nullptr, false);
  std::unique_ptr<rtc::Thread> worker_;
  std::unique_ptr<rtc::Thread> network_;
  rtc::scoped_refptr<RTCStatsCollector> collector_;
};

// Blocked inside GetStatsReport: the signalling half of a fresh gathering.
void BM_RtcGatheringSignalingHalf(benchmark::State& state) {
  Gathering gathering(static_cast<int>(state.range(0)), 0);
  rtc::scoped_refptr<CountingCallback> callback =
      new rtc::RefCountedObject<CountingCallback>();
  for (auto _ : state) {
    gathering.collector()->GetStatsReport(callback);
    state.PauseTiming();
    gathering.collector()->WaitForPendingGathering();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RtcGatheringSignalingHalf)->Arg(1)->Arg(4)->Arg(8);

// The whole round: both halves, the merge and the answer.
void BM_RtcGatheringRound(benchmark::State& state) {
  Gathering gathering(static_cast<int>(state.range(0)), 0);
  rtc::scoped_refptr<CountingCallback> callback =
      new rtc::RefCountedObject<CountingCallback>();
  for (auto _ : state)
    gathering.Request(callback.get());
}
BENCHMARK(BM_RtcGatheringRound)->Arg(1)->Arg(4)->Arg(8);

// The reference: a request answered from the cache inside the call.
void BM_RtcCachedAnswer(benchmark::State& state) {
  Gathering gathering(static_cast<int>(state.range(0)), 3600ll * 1000 * 1000);
  rtc::scoped_refptr<CountingCallback> callback =
      new rtc::RefCountedObject<CountingCallback>();
  gathering.Request(callback.get());
  for (auto _ : state)
    gathering.Request(callback.get());
}
BENCHMARK(BM_RtcCachedAnswer)->Arg(1)->Arg(4)->Arg(8);

}  // namespace
}  // namespace webrtc
