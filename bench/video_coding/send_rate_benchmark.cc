// The send side's rate keepers per call, each beside the two cheapest
// things the same paths already do, measured in the same run and given as
// ratios ("x_critscope": ns per call over an uncontended rtc::CritScope;
// "x_rate_update": over one RateStatistics::Update):
//   BM_DropFrameAndEncoded      the media optimiser's DropFrame plus
//                               UpdateWithEncodedData of a 2000-byte frame
//   BM_ProtectionNackFec        SetTargetRates with the NACK and FEC scheme
//   BM_QualityScalerQpCheck     a QP report plus the QP check, on the
//                               scaler's queue, the check run by the clock
//   BM_BandwidthRuleFlips       a minute of bandwidth checks at a steady
//                               target: "ups_per_minute" counts the steps up
//                               the first up rule repeats

#include <chrono>
#include <memory>

#include "benchmark/benchmark.h"
#include "webrtc/modules/video_coding/protection_bitrate_calculator.h"
#include "webrtc/modules/video_coding/utility/media_optimizer.h"
#include "webrtc/modules/video_coding/utility/quality_scaler.h"
#include "webrtc/modules/video_coding/utility/video_quality_mode_flag.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/rate_statistics.h"
#include "webrtc/rtc_base/task_queue.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr int kReferenceCalls = 1 << 20;

double NsPerCall(int calls, std::chrono::steady_clock::duration elapsed) {
  return std::chrono::duration<double, std::nano>(elapsed).count() / calls;
}

// The two references, timed now; `ns_per_call` is the benchmark's own.
void ReportRatios(benchmark::State& state, double ns_per_call) {
  rtc::CriticalSection lock;
  int guarded = 0;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kReferenceCalls; ++i) {
    rtc::CritScope scope(&lock);
    benchmark::DoNotOptimize(++guarded);
  }
  const double crit_ns = NsPerCall(kReferenceCalls, std::chrono::steady_clock::now() - start);
  RateStatistics rate(1000, 8000.0f);
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < kReferenceCalls; ++i)
    rate.Update(1200, i / 32);
  benchmark::DoNotOptimize(rate.Rate(kReferenceCalls / 32));
  const double rate_ns = NsPerCall(kReferenceCalls, std::chrono::steady_clock::now() - start);
  state.counters["x_critscope"] = ns_per_call / crit_ns;
  state.counters["x_rate_update"] = ns_per_call / rate_ns;
}

void BM_DropFrameAndEncoded(benchmark::State& state) {
  SimulatedClock clock(1000000);
  VCMMediaOptimizer optimizer(&clock);
  optimizer.SetEncodingData(0, 500000, 640, 480, 30, 1, 1200);
  EncodedVideoImage image;
  image.length = 2000;
  int64_t calls = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    clock.AdvanceTimeMilliseconds(33);
    if (!optimizer.DropFrame()) {
      image.timestamp += 3000;
      optimizer.UpdateWithEncodedData(image);
    }
    ++calls;
  }
  ReportRatios(state, NsPerCall(calls, std::chrono::steady_clock::now() - start));
}
BENCHMARK(BM_DropFrameAndEncoded);

class FixedSink : public ProtectionRequestSink {
 public:
  void RequestProtection(const FecRateRequest&, const FecRateRequest&, uint32_t* video,
                         uint32_t* nack, uint32_t* fec) override {
    *video = 500000;
    *nack = 20000;
    *fec = 60000;
  }
};

void BM_ProtectionNackFec(benchmark::State& state) {
  SimulatedClock clock(1000000);
  FixedSink sink;
  ProtectionBitrateCalculator calculator(&clock, &sink);
  calculator.SetProtectionMethod(true, true);
  calculator.SetEncodingData(640, 480, 1, 1200);
  int64_t calls = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    clock.AdvanceTimeMilliseconds(100);
    benchmark::DoNotOptimize(
        calculator.SetTargetRates(600000, 30, static_cast<uint8_t>(calls % 40), 5, false, 80));
    ++calls;
  }
  ReportRatios(state, NsPerCall(calls, std::chrono::steady_clock::now() - start));
}
BENCHMARK(BM_ProtectionNackFec);

class CountingObserver : public AdaptationObserverInterface {
 public:
  bool AdaptUp(AdaptReason) override {
    ++ups;
    return true;
  }
  void AdaptDown(AdaptReason) override { ++downs; }
  int ups = 0;
  int downs = 0;
};

// A scaler made on its own queue under the fake clock.
struct ScalerOnQueue {
  explicit ScalerOnQueue(QualityScaler::QpThresholds thresholds)
      : clock(1000 * rtc::kNumNanosecsPerSec), queue("SendRateBenchmark") {
    Run([&] { scaler.reset(new QualityScaler(&observer, thresholds)); });
  }
  ~ScalerOnQueue() {
    Run([&] { scaler.reset(); });
  }
  template <class Closure>
  void Run(Closure&& closure) {
    rtc::Event done(false, false);
    queue.PostTask([&] {
      closure();
      done.Set();
    });
    done.Wait(rtc::Event::kForever);
  }

  rtc::ScopedFakeClock clock;
  rtc::TaskQueue queue;
  CountingObserver observer;
  std::unique_ptr<QualityScaler> scaler;
};

void BM_QualityScalerQpCheck(benchmark::State& state) {
  constexpr int kReportsPerCheck = 60;
  ScalerOnQueue s(QualityScaler::QpThresholds{10, 50});
  int64_t calls = 0;
  std::chrono::steady_clock::duration elapsed{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    s.Run([&] {
      for (int i = 0; i < kReportsPerCheck; ++i)
        s.scaler->ReportQP(30);
    });
    s.clock.AdvanceTimeMillis(s.scaler->GetSamplingPeriodMs());
    s.Run([] {});
    elapsed += std::chrono::steady_clock::now() - start;
    calls += kReportsPerCheck;
  }
  // Per QP report, the check and the two queue hops shared among them.
  ReportRatios(state, NsPerCall(calls, elapsed));
}
BENCHMARK(BM_QualityScalerQpCheck);

void BM_BandwidthRuleFlips(benchmark::State& state) {
  SetVideoQualityModeFlag(true);
  for (auto _ : state) {
    ScalerOnQueue s(QualityScaler::QpThresholds{10, 50});
    s.Run([&] {
      for (int i = 0; i < 15; ++i)
        s.scaler->ReportQP(20);
      s.scaler->SetCurrentBitrate(500000);
    });
    // Frames at 400 kbps for a minute of checks.
    for (int second = 0; second < 60; ++second) {
      s.Run([&] {
        const int64_t now = rtc::TimeMillis();
        for (int i = 0; i < 30; ++i)
          s.scaler->ReportEncodedSize(400000 / 30, now + i * 33);
      });
      s.clock.AdvanceTimeMillis(1000);
      s.Run([] {});
    }
    state.counters["ups_per_minute"] = s.observer.ups;
    state.counters["downs_per_minute"] = s.observer.downs;
  }
  SetVideoQualityModeFlag(false);
}
BENCHMARK(BM_BandwidthRuleFlips)->Iterations(1);

}  // namespace
}  // namespace webrtc
