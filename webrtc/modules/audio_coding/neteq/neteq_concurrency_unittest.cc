// Insertion on one thread and the 10 ms pull on another, as the receive
// and playout threads do; run under TSan as well.

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/audio_coding/neteq/neteq.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace webrtc {
namespace {

// Losses, a change of SSRC, playout and statistics calls all meet on one instance, so each thread
// enters the lock by a different route.
TEST(NetEqConcurrencyTest, InsertAndPullOnTwoThreads) {
  rtc::ScopedFakeClock clock;
  clock.SetTimeNanos(int64_t{1000000} * 1000000);
  NetEqConfig config;
  config.sample_rate_hz = 8000;
  std::unique_ptr<NetEq> neteq = NetEq::Create(config, CreateAudioDecoderFactory());
  ASSERT_EQ(0, neteq->RegisterPayloadType(AudioDecoderKind::kPcmU, "pcmu", 0));
  ASSERT_TRUE(neteq->RegisterPayloadType(13, AudioSdpFormat("cn", 8000, 1)));
  neteq->EnableNack(100);

  // The lambdas only count failures; the checks are made on the main thread once the counters have
  // stopped changing.
  std::atomic<int> insert_failures{0};
  std::thread receiver([&] {
    std::vector<uint8_t> payload(160, 0x55);
    for (uint16_t seq = 0; seq < 2000; ++seq) {
      // Skips 5, 22, 39 and so on: 118 of the 2000 numbers are never inserted.
      if (seq % 17 == 5)
        continue;  // Losses for NACK and concealment.
      RtpHeaderInfo header;
      header.payload_type = 0;
      header.sequence_number = seq;
      // 160 mu-law bytes are 160 samples, or 20 ms at 8 kHz, so the timestamp advances by 160 per
      // packet, lost ones included.
      header.timestamp = seq * 160u;
      // The new SSRC at 1000 drives the stream restart, with its buffer flush, while the other
      // threads are running.
      header.ssrc = seq < 1000 ? 1 : 2;
      if (neteq->InsertPacket(header, payload.data(), payload.size(), seq * 160u) != 0)
        ++insert_failures;
    }
  });
  std::atomic<int> pull_failures{0};
  std::thread playout([&] {
    AudioFrame frame;
    // 4000 pulls of 10 ms cover the same 40 s as 2000 packets of 20 ms; 80 samples are 10 ms at 8
    // kHz.
    for (int i = 0; i < 4000; ++i) {
      bool muted = false;
      if (neteq->GetAudio(&frame, &muted) != 0 || frame.samples_per_channel_ != 80)
        ++pull_failures;
    }
  });
  std::thread control([&] {
    NetEqNetworkStatistics stats;
    for (int i = 0; i < 500; ++i) {
      neteq->NetworkStatistics(&stats);
      neteq->GetNackList(50);
      neteq->FilteredCurrentDelayMs();
      neteq->GetPlayoutTimestamp();
    }
  });
  // The lambdas capture locals by reference, so all three threads must end before those go out of
  // scope.
  receiver.join();
  playout.join();
  control.join();
  EXPECT_EQ(0, insert_failures.load());
  EXPECT_EQ(0, pull_failures.load());
}

}  // namespace
}  // namespace webrtc
