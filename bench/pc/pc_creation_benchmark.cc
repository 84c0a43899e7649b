// A peer connection made through the factory proxy, from its creation to
// its first offer's OnSuccess (median and p90 of the iterations, in ms),
// beside the ECDSA certificate generation that every new connection waits
// for, measured in the same run. Read the first against the second.

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/api/mediaconstraints/rtcconfiguration.h"
#include "webrtc/api/peerconnectioninterface.h"
#include "webrtc/pc/peerconnectionfactory.h"
#include "webrtc/pc/quietpeerconnectionobserver.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/rtccertificategenerator.h"
#include "webrtc/rtc_base/thread.h"

namespace webrtc {
namespace {

// Times two operations on the wall clock, keeps one sample per iteration and reports percentiles
// from the samples. For the offer, the benchmark thread starts the work and blocks on this
// observer's event until a callback from the signaling thread sets it. The certificate benchmark
// calls the generator directly and needs no event.
class OfferObserver : public CreateSessionDescriptionObserver {
 public:
  void OnSuccess(SessionDescriptionInterface* desc) override {
    delete desc;
    // Set before the event is signalled, so the woken thread reads the final value.
    succeeded = true;
    done.Set();
  }
  // Failure signals as well, so the waiter stops at once with succeeded still false instead of
  // running into its timeout.
  void OnFailure(const std::string&) override { done.Set(); }

  rtc::Event done{false, false};
  bool succeeded = false;
};

// Takes a copy, so sorting leaves the caller's samples in order. The list must not be empty, since
// size() - 1 would wrap around.
double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  // The index is rounded down: with 10 samples, 0.9 * 9 = 8.1 picks index 8, the second largest.
  return values[static_cast<size_t>(fraction * (values.size() - 1))];
}

void ReportPercentiles(benchmark::State& state, const std::vector<double>& ms) {
  // Empty when the very first iteration failed and left the loop before storing a sample.
  if (ms.empty())
    return;
  state.counters["median_ms"] = Percentile(ms, 0.5);
  state.counters["p90_ms"] = Percentile(ms, 0.9);
}

void BM_PeerConnectionToFirstOffer(benchmark::State& state) {
  std::unique_ptr<rtc::Thread> network = rtc::Thread::CreateWithSocketServer();
  std::unique_ptr<rtc::Thread> worker = rtc::Thread::Create();
  std::unique_ptr<rtc::Thread> signaling = rtc::Thread::Create();
  network->Start();
  worker->Start();
  signaling->Start();
  rtc::scoped_refptr<PeerConnectionFactoryInterface> factory = CreatePeerConnectionFactory(
      network.get(), worker.get(), signaling.get(), nullptr, nullptr, nullptr, nullptr, nullptr,
      nullptr, nullptr);
  // Declared outside the loop so that it outlives each connection that holds a pointer to it.
  QuietPeerConnectionObserver observer;
  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    rtc::scoped_refptr<PeerConnectionInterface> pc =
        factory->CreatePeerConnection(RTCConfiguration(), nullptr, nullptr, &observer);
    if (!pc) {
      state.SkipWithError("CreatePeerConnection failed");
      break;
    }
    rtc::scoped_refptr<OfferObserver> offer(new rtc::RefCountedObject<OfferObserver>());
    pc->CreateOffer(offer.get(), PeerConnectionInterface::RTCOfferAnswerOptions(0, 1, true, false, true));
    // The result is read only if the wait succeeded; after a timeout of 10 seconds the callback
    // could still be writing it.
    if (!offer->done.Wait(10000) || !offer->succeeded) {
      state.SkipWithError("no offer");
      break;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
    // Closing and releasing the connection is teardown, kept out of the benchmark's own time just
    // as it is out of the sample above.
    state.PauseTiming();
    pc->Close();
    pc = nullptr;
    state.ResumeTiming();
  }
  ReportPercentiles(state, ms);
  factory = nullptr;
}
// Real time is needed because the work runs on other threads while this one sleeps in Wait.
BENCHMARK(BM_PeerConnectionToFirstOffer)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CertificateGeneration(benchmark::State& state) {
  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(
        rtc::RTCCertificateGenerator::GenerateCertificate(rtc::KeyParams::ECDSA(), std::nullopt));
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  ReportPercentiles(state, ms);
}
BENCHMARK(BM_CertificateGeneration)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace webrtc
