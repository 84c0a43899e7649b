/*
 * Checks the per-reader round-trip maximum, the fake call built on it, and what the real factories
 * give when little or nothing is supplied to them. The tracker tests feed samples with OnRtt and
 * read them back through cursors, where each read also resets that cursor's maximum, so the order
 * of the reads is part of what they check. The tests share no state.
 */
#include "webrtc/call/call.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "test/support/capturing_log_sink.h"
#include "webrtc/call/callrttmaxtracker.h"
#include "webrtc/call/fakecall.h"
#include "webrtc/logging/rtc_event_log/rtc_event_log.h"

namespace webrtc {
namespace {

TEST(CallRttMaxTrackerTest, EachReaderGetsThePeakSinceItsOwnLastRead) {
  CallRttMaxTracker tracker;
  CallStatsCursor refresh, worker_cycle;
  // A first read covers everything since the start.
  tracker.OnRtt(40);
  EXPECT_EQ(40, tracker.TakeMax(&refresh));
  EXPECT_EQ(40, tracker.TakeMax(&worker_cycle));
  EXPECT_EQ(-1, tracker.TakeMax(&refresh)) << "nothing measured since";

  tracker.OnRtt(50);
  tracker.OnRtt(300);  // the peak
  tracker.OnRtt(60);
  EXPECT_EQ(300, tracker.TakeMax(&refresh));
  // The refresh was reset to -1 by its read, so 70 becomes its maximum; the worker cycle hasn't
  // read and keeps max(300, 70) = 300.
  tracker.OnRtt(70);
  // The refresh took the peak first; the worker cycle still sees it.
  EXPECT_EQ(300, tracker.TakeMax(&worker_cycle));
  EXPECT_EQ(70, tracker.TakeMax(&refresh));
  EXPECT_EQ(-1, tracker.TakeMax(&worker_cycle));
}

TEST(CallRttMaxTrackerTest, ACursorOfAnotherCallReadsNothing) {
  CallRttMaxTracker first, second;
  CallStatsCursor cursor;
  first.OnRtt(10);
  EXPECT_EQ(10, first.TakeMax(&cursor));
  second.OnRtt(20);
  // The cursor carries an id given out by the first tracker. The second has had no reader, so it
  // doesn't find the id and its 20 stays unread.
  EXPECT_EQ(-1, second.TakeMax(&cursor));
}

// Readers and the RTCP side on their own threads: every reader sees the
// one peak exactly once, whatever the interleaving.
TEST(CallRttMaxTrackerTest, ConcurrentReadersEachSeeThePeakOnce) {
  CallRttMaxTracker tracker;
  constexpr int kReaders = 3;
  constexpr int kSamples = 2000;
  std::atomic<bool> done{false};
  std::vector<int> peaks_seen(kReaders, 0);
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&, r] {
      CallStatsCursor cursor;
      for (;;) {
        // Loaded before the read, not after: when it is true all samples are in, so this last read
        // can't miss the peak.
        const bool last_round = done.load();
        // The other samples are i % 100, at most 99, so 1000 can only be the peak.
        if (tracker.TakeMax(&cursor) == 1000)
          ++peaks_seen[r];
        if (last_round)
          return;
      }
    });
  }
  for (int i = 0; i < kSamples; ++i)
    tracker.OnRtt(i == kSamples / 2 ? 1000 : i % 100);
  done = true;
  for (std::thread& reader : readers)
    reader.join();
  // Each thread wrote its own element, and the joins above make those writes visible here.
  for (int r = 0; r < kReaders; ++r)
    EXPECT_EQ(1, peaks_seen[r]) << "reader " << r;
}

TEST(FakeCallTest, StatsCarryTheScriptedFiguresAndThePerReaderMaximum) {
  FakeCall call(Call::Config{});
  call.stats.send_bandwidth_bps = 300000;
  call.stats.pacer_delay_ms = 12;
  call.stats.twcc_loss_rate = 3;
  call.OnRtt(80);
  CallStatsCursor cursor;
  Call::Stats stats = call.GetStats(&cursor);
  EXPECT_EQ(300000, stats.send_bandwidth_bps);
  EXPECT_EQ(12, stats.pacer_delay_ms);
  EXPECT_EQ(3, stats.twcc_loss_rate);
  EXPECT_EQ(80, stats.twcc_rtt_ms);
  EXPECT_EQ(80, stats.twcc_rtt_max_ms);
  // The second read finds no new sample, so the maximum is -1, while twcc_rtt_ms would still be
  // 80.
  EXPECT_EQ(-1, call.GetStats(&cursor).twcc_rtt_max_ms);
}

TEST(CallFactoryTest, CallsWithoutAudioStateRunOnTheRealControllersWithoutAudioStreams) {
  // Made before the factory, so that it is there when CreateCall logs.
  kiv_test::CapturingLogSink log;
  std::unique_ptr<CallFactoryInterface> factory = CreateCallFactory(CallFactoryServices());
  ASSERT_TRUE(factory);
  std::unique_ptr<Call> call = factory->CreateCall(Call::Config{});
  ASSERT_TRUE(call);
  EXPECT_TRUE(log.Contains("CreateCall: no audio state, so the call makes no audio streams."));
  EXPECT_TRUE(log.Contains("CreateCall: no audio dynamic control"));
  EXPECT_EQ(nullptr, call->CreateAudioSendStream(AudioSendStream::Config()));
  EXPECT_TRUE(log.Contains("Call::CreateAudioSendStream: the call has no audio state to make the stream"));
  CallStatsCursor cursor;
  const Call::Stats stats = call->GetStats(&cursor);
  EXPECT_EQ(-1, stats.twcc_rtt_ms);
  EXPECT_EQ(-1, stats.twcc_loss_rate);
  // RTP of no stream is refused.
  const uint8_t rtp[12] = {0x80, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 9};
  EXPECT_EQ(MediaPacketReceiver::kDeliveryUnknownSsrc,
            call->GetPacketReceiver()->DeliverPacket(CallMediaType::kAudio, rtp, sizeof(rtp), -1,
                                                     false));
}

TEST(RtcEventLogTest, NullEventLogNeverStarts) {
  std::unique_ptr<RtcEventLog> log = CreateRtcEventLogFactory()->CreateRtcEventLog();
  ASSERT_TRUE(log);
  EXPECT_FALSE(log->StartLogging("/tmp/never-written", 1000));
  EXPECT_FALSE(log->StartLogging(1, 1000));
  // Called although neither start succeeded: stopping a log that isn't running has to be allowed.
  log->StopLogging();
}

}  // namespace
}  // namespace webrtc
