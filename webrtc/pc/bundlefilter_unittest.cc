/*
 * Checks which SSRCs the filter lets through after streams are added and removed, by feeding it
 * RTP packets built for a given SSRC, and checks the log lines and their order through a capturing
 * sink. Further tests cover bytes that are not RTP and lookups that run while another thread
 * changes the set.
 */
#include "webrtc/pc/bundlefilter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "test/support/capturing_log_sink.h"
#include "webrtc/pc/srtptestutil.h"

namespace cricket {
namespace {

bool Passes(const BundleFilter& filter, uint32_t ssrc) {
  const TestPacket packet = MakeRtpPacket(1, ssrc, 10);
  return filter.DemuxPacket(packet.buffer.data(), packet.length);
}

StreamParams StreamWith(std::vector<uint32_t> ssrcs,
                        std::vector<SsrcGroup> groups) {
  StreamParams stream;
  stream.ssrcs = ssrcs;
  stream.ssrc_groups = groups;
  return stream;
}

TEST(BundleFilterTest, AddsPrimariesWithTheirFecAndFidSsrcs) {
  struct Case {
    const char* name;
    StreamParams stream;
    std::vector<std::string> log;  // in order
    std::vector<uint32_t> passing;
    std::vector<uint32_t> dropped;
  };
  // In the simulcast row the SIM group makes both 10 and 20 primaries, so they are logged first
  // and their FID partners 11 and 21 after them.
  const Case cases[] = {
      {"single", StreamWith({1000}, {}), {"Add bundle filter ssrc: 1000"},
       {1000}, {1001}},
      {"fid and fec",
       StreamWith({1000, 1001, 1002},
                  {SsrcGroup("FID", {1000, 1001}), SsrcGroup("FEC-FR", {1000, 1002})}),
       {"Add bundle filter fec ssrc: 1002", "Add bundle filter ssrc: 1000",
        "Add bundle filter fid ssrc: 1001"},
       {1000, 1001, 1002}, {1003}},
      {"simulcast",
       StreamWith({10, 20, 11, 21},
                  {SsrcGroup("SIM", {10, 20}), SsrcGroup("FID", {10, 11}),
                   SsrcGroup("FID", {20, 21})}),
       {"Add bundle filter ssrc: 10", "Add bundle filter ssrc: 20",
        "Add bundle filter fid ssrc: 11", "Add bundle filter fid ssrc: 21"},
       {10, 20, 11, 21}, {30}},
      // Only primaries and their partners: a stray SSRC of the list is not.
      {"not primary", StreamWith({5, 6}, {}), {"Add bundle filter ssrc: 5"}, {5},
       {6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BundleFilter filter;
    // In place before AddStream, so that its log lines are captured.
    kiv_test::CapturingLogSink log;
    filter.AddStream(c.stream);
    std::vector<std::string> texts;
    for (const std::string& line : log.lines())
      texts.push_back(kiv_test::CapturingLogSink::TextOf(line));
    EXPECT_EQ(c.log, texts);
    for (uint32_t ssrc : c.passing)
      EXPECT_TRUE(Passes(filter, ssrc)) << ssrc;
    for (uint32_t ssrc : c.dropped)
      EXPECT_FALSE(Passes(filter, ssrc)) << ssrc;
  }
}

TEST(BundleFilterTest, RemovingThePrimaryKeepsItsFid) {
  BundleFilter filter;
  filter.AddStream(StreamWith({1000, 1001}, {SsrcGroup("FID", {1000, 1001})}));
  // Created after the stream was added, so the lines logged by AddStream stay out of the count
  // below.
  kiv_test::CapturingLogSink log;
  filter.RemoveSsrc(1000);
  filter.RemoveSsrc(4242);  // absent: nothing, no log
  EXPECT_FALSE(Passes(filter, 1000));
  EXPECT_TRUE(Passes(filter, 1001));
  ASSERT_EQ(1u, log.lines().size());
  EXPECT_EQ(1, log.CountExact("Remove bundle filter fid ssrc: 1000"));
}

TEST(BundleFilterTest, DropsWhatIsNotRtp) {
  BundleFilter filter;
  filter.AddStream(StreamWith({7}, {}));
  TestPacket packet = MakeRtpPacket(1, 7, 10);
  // The intact packet passes, so the drops below come from the length and the version, not from
  // the SSRC.
  EXPECT_TRUE(filter.DemuxPacket(packet.data(), packet.length));
  // The fixed RTP header takes 12 bytes, so 11 cannot hold one.
  EXPECT_FALSE(filter.DemuxPacket(packet.data(), 11));  // too short
  // The top two bits hold the version: 0x40 gives 01, where RTP needs 10.
  packet.buffer[0] = 0x40;                               // version 1
  EXPECT_FALSE(filter.DemuxPacket(packet.data(), packet.length));
  EXPECT_FALSE(filter.DemuxPacket(nullptr, 0));
}

// Run under TSan: streams change on one thread while another demultiplexes.
TEST(BundleFilterTest, StreamsChangeWhileAnotherThreadDemultiplexes) {
  BundleFilter filter;
  filter.AddStream(StreamWith({1}, {}));
  std::atomic<bool> done{false};
  std::thread worker([&] {
    // Primaries run from 100 to 2099 and FID partners from 5000 to 6999, so neither range meets
    // SSRC 1 or the other.
    for (uint32_t i = 0; i < 2000; ++i) {
      filter.AddStream(StreamWith({100 + i, 5000 + i},
                                  {SsrcGroup("FID", {100 + i, 5000 + i})}));
      filter.RemoveSsrc(100 + i);
    }
    done = true;
  });
  // SSRC 1 is never touched: every lookup of it passes, whatever the
  // worker does meanwhile.
  int lookups = 0;
  int passed = 0;
  // The body runs at least once, even if the worker has finished before the first lookup.
  do {
    ++lookups;
    passed += Passes(filter, 1) ? 1 : 0;
    // SSRC 150 comes and goes when i is 50, so either answer is right and the result is ignored;
    // the lookup only adds contention.
    Passes(filter, 150);
  } while (!done);
  worker.join();
  EXPECT_EQ(lookups, passed);
  EXPECT_TRUE(Passes(filter, 1));
  // The last round removed primary 2099 only, so its partner 6999 is still accepted.
  EXPECT_TRUE(Passes(filter, 5000 + 1999));
  EXPECT_FALSE(Passes(filter, 100 + 1999));
}

}  // namespace
}  // namespace cricket
