// Per-frame cost of the video statistics proxies while another thread takes
// snapshots, beside an uncontended mutex lock and unlock (the floor of any
// locked callback), and the cost of one snapshot.

#include <atomic>
#include <thread>

#include "benchmark/benchmark.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"
#include "webrtc/video/receive_statistics_proxy.h"
#include "webrtc/video/send_statistics_proxy.h"

namespace webrtc {
namespace {

// The simulated step between frames in both frame-callback benchmarks, passed to the clock instead
// of being slept.
constexpr int kFrameIntervalMs = 33;  // 30 fps
// Indexed by layer in the send benchmarks; the receive benchmarks use only the first as their
// remote SSRC.
constexpr uint32_t kSsrcs[] = {1, 2, 3, 4};

// Lists the same four SSRCs that the callbacks pass later, so each per-layer update names a
// configured stream.
SendStatisticsProxy::Config SendConfig() {
  SendStatisticsProxy::Config config;
  config.rtp.ssrcs = {kSsrcs[0], kSsrcs[1], kSsrcs[2], kSsrcs[3]};
  config.payload_name = "H264";
  return config;
}

// A thread that takes snapshots until destroyed.
template <typename Proxy>
class Snapshots {
 public:
  // The proxy is borrowed, so it must outlive this object: the benchmarks declare the proxy first,
  // and reverse destruction order then stops the thread before the proxy goes away. A relaxed load
  // is enough because the flag publishes no other data.
  explicit Snapshots(Proxy* proxy)
      : thread_([this, proxy] {
          while (!stop_.load(std::memory_order_relaxed)) benchmark::DoNotOptimize(proxy->GetStats());
        }) {}
  // The flag must be set before the join, or the join would wait forever; without the join,
  // destroying a running std::thread calls std::terminate.
  ~Snapshots() {
    stop_ = true;
    thread_.join();
  }

 private:
  // Must stay declared above `thread_`: members are initialised in declaration order, and the new
  // thread reads this flag at once.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void BM_UncontendedMutexLockUnlock(benchmark::State& state) {
  rtc::Mutex mutex;
  for (auto _ : state) {
    rtc::MutexLock lock(&mutex);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_UncontendedMutexLockUnlock);

// One input frame, its four encoded layers and their RTP counters.
void BM_SendProxyFrameCallbacks(benchmark::State& state) {
  SimulatedClock clock(1000000);
  SendStatisticsProxy proxy(&clock, SendConfig(), SendStatisticsProxy::ContentType::kRealtimeVideo);
  Snapshots<SendStatisticsProxy> snapshots(&proxy);
  SendStatisticsProxy::CodecInfo info;
  info.codec_type = kVideoCodecH264;
  StreamDataCounters counters[4];
  uint32_t timestamp = 0;
  for (auto _ : state) {
    clock.AdvanceTimeMilliseconds(kFrameIntervalMs);
    // Video RTP timestamps tick at 90 kHz, so one frame at 30 fps is 90000 / 30 = 3000. The four
    // layers of a frame share the value.
    timestamp += 3000;
    proxy.OnIncomingFrame(1280, 720);
    for (int layer = 0; layer < 4; ++layer) {
      SendStatisticsProxy::EncodedImageInfo image;
      // Each layer halves the one before: 1280x720, 640x360, 320x180, 160x90.
      image.encoded_width = 1280 >> layer;
      image.encoded_height = 720 >> layer;
      image.timestamp = timestamp;
      image.qp = 30;
      proxy.OnSendEncodedImage(image, &info);
      // The counters live outside the timed loop, so each layer reports growing totals instead of
      // the same numbers.
      counters[layer].transmitted.AddPacket(1200, 12, 0);
      proxy.DataCountersUpdated(counters[layer], kSsrcs[layer]);
    }
  }
  // One incoming-frame call plus two calls for each of four layers: 1 + 4 * 2 = 9. Adding a
  // callback to the loop means changing this factor.
  state.SetItemsProcessed(state.iterations() * 9);  // callbacks
}
// Wall time includes the time this thread spends blocked while the snapshot thread holds a lock;
// CPU time would leave that out.
BENCHMARK(BM_SendProxyFrameCallbacks)->UseRealTime();

void BM_SendProxyGetStats(benchmark::State& state) {
  SimulatedClock clock(1000000);
  SendStatisticsProxy proxy(&clock, SendConfig(), SendStatisticsProxy::ContentType::kRealtimeVideo);
  // Reports once for each SSRC before timing starts. No snapshot thread runs here, so GetStats is
  // measured without contention.
  for (uint32_t ssrc : kSsrcs) proxy.Notify(300000, 0, ssrc);
  for (auto _ : state) benchmark::DoNotOptimize(proxy.GetStats());
}
BENCHMARK(BM_SendProxyGetStats);

// One complete, decoded and rendered frame with its RTP counters.
void BM_ReceiveProxyFrameCallbacks(benchmark::State& state) {
  SimulatedClock clock(1000000);
  ReceiveStatisticsProxy::Config config;
  config.remote_ssrc = kSsrcs[0];
  ReceiveStatisticsProxy proxy(config, &clock);
  Snapshots<ReceiveStatisticsProxy> snapshots(&proxy);
  StreamDataCounters counters;
  counters.first_packet_time_ms = 1;
  // Built once from a null pointer and a stated size, so no pixel memory is set up here and the
  // loop pays only for the callbacks.
  const VideoFrame frame(nullptr, 0, 0, kVideoRotation_0, 1280, 720);
  for (auto _ : state) {
    clock.AdvanceTimeMilliseconds(kFrameIntervalMs);
    counters.transmitted.AddPacket(1200, 12, 0);
    proxy.DataCountersUpdated(counters, kSsrcs[0]);
    // The last argument lies 5 ms before the simulated now. The clock was advanced first, so it
    // grows by 33 ms per frame.
    proxy.OnFrameCompleted(false, 1200, clock.TimeInMilliseconds() - 5);
    proxy.OnDecodedFrame(std::nullopt, ReceiveStatisticsProxy::ContentType::kUnspecified);
    proxy.OnRenderedFrame(frame);
  }
  // Four callbacks per iteration: counters, completed, decoded and rendered.
  state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_ReceiveProxyFrameCallbacks)->UseRealTime();

// Snapshots a proxy that has had no callbacks, from a single thread.
void BM_ReceiveProxyGetStats(benchmark::State& state) {
  SimulatedClock clock(1000000);
  ReceiveStatisticsProxy::Config config;
  config.remote_ssrc = kSsrcs[0];
  ReceiveStatisticsProxy proxy(config, &clock);
  for (auto _ : state) benchmark::DoNotOptimize(proxy.GetStats());
}
BENCHMARK(BM_ReceiveProxyGetStats);

}  // namespace
}  // namespace webrtc
