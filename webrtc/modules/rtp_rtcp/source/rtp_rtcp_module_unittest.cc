/*
 * Drives RTP/RTCP modules by hand under a simulated clock and checks what they send, count and
 * report. The fixture builds a module around recording fakes and keeps those fakes, because the
 * module borrows pointers to its transport, observers, estimator and flag. A test then configures
 * the module, advances the clock, calls Process itself and feeds in RTCP built with the rtcp
 * packet classes. What left is read back by parsing the recorded datagrams into lists of packet
 * types, NACKs and TMMBR data. The scheduling tests replace the process thread by a loop over
 * TimeUntilNextProcess and Process, and record in a fake thread which modules were woken.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/nack.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/receiver_report.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/report_block.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rpsi.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/sdes.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/sender_report.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/tmmbn.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/tmmbr.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_send_test_fakes.h"
#include "webrtc/system_wrappers/include/recording_process_thread_for_test.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr uint32_t kSsrc = 0xA0A0A0A0;
constexpr uint32_t kRemoteSsrc = 0xB0B0B0B0;
// Transport-layer feedback: the fmt field tells its messages apart, here 1 for NACK, 3 for TMMBR
// and 4 for TMMBN.
constexpr uint8_t kRtcpRtpFeedback = 205;
// Payload-specific feedback, with its own fmt numbering: 3 is RPSI here but TMMBR under type 205,
// so type and fmt have to be tested together.
constexpr uint8_t kRtcpPayloadFeedback = 206;

// Every RTCP packet (type, fmt) and NACK list the module sent.
struct SentRtcp {
  // In sending order across datagrams, one entry per packet of a compound. Two streams can
  // therefore be compared by comparing these lists.
  std::vector<std::pair<uint8_t, uint8_t>> types;
  std::vector<std::vector<uint16_t>> nacks;
  std::vector<uint64_t> rpsi_picture_ids;
  std::vector<uint64_t> tmmbr_bitrates;
  std::vector<size_t> tmmbn_sizes;  // Items of each TMMBN.
};

// Walks each datagram packet by packet, since one compound datagram holds several RTCP packets
// back to back. A header that does not parse ends the walk of that datagram without an error, so
// malformed output shows up as missing entries in the result.
SentRtcp ReadRtcp(const test::RecordingTransport& transport) {
  SentRtcp sent;
  for (const std::vector<uint8_t>& datagram : transport.rtcp) {
    const uint8_t* at = datagram.data();
    const uint8_t* end = at + datagram.size();
    rtcp::CommonHeader header;
    // The length passed is what is left of the datagram, not its full size, so a packet claiming
    // more bytes than remain cannot be read past the end.
    while (at < end && header.Parse(at, end - at)) {
      sent.types.emplace_back(header.type(), header.fmt());
      rtcp::Nack nack;
      // Type and fmt are tested before Parse, so the body is parsed as a NACK when the header says
      // it is one.
      if (header.type() == kRtcpRtpFeedback && header.fmt() == 1 && nack.Parse(header)) {
        sent.nacks.push_back(nack.packet_ids());
      }
      rtcp::Tmmbr tmmbr;
      if (header.type() == kRtcpRtpFeedback && header.fmt() == 3 && tmmbr.Parse(header)) {
        // Keeps the first request's bitrate, so a TMMBR with several requests still adds a single
        // entry.
        sent.tmmbr_bitrates.push_back(tmmbr.requests()[0].bitrate_bps());
      }
      rtcp::Tmmbn tmmbn;
      if (header.type() == kRtcpRtpFeedback && header.fmt() == 4 && tmmbn.Parse(header)) {
        // A TMMBN without items adds a 0, which differs from adding nothing: {0} means an empty
        // bounding set was announced, {} that no TMMBN was sent.
        sent.tmmbn_sizes.push_back(tmmbn.items().size());
      }
      rtcp::Rpsi rpsi;
      if (header.type() == kRtcpPayloadFeedback && header.fmt() == 3 && rpsi.Parse(header)) {
        sent.rpsi_picture_ids.push_back(rpsi.picture_id());
      }
      at = header.NextPacket();
    }
  }
  return sent;
}

class PacketCollector : public rtcp::PacketReadyCallback {
 public:
  void OnPacketReady(uint8_t* data, size_t length) override {
    // Appends instead of replacing, so a packet that Build hands over in several calls still ends
    // up as one contiguous buffer. The bytes are copied because `data` belongs to the builder.
    bytes.insert(bytes.end(), data, data + length);
  }
  std::vector<uint8_t> bytes;
};

class RtpRtcpModuleTest : public ::testing::Test {
 protected:
  RtpRtcpModuleTest() : clock_(100000000) {}

  // Replaces any module from an earlier call, so a test can check audio and then video. No pacer
  // is configured, which is why packets are in transport_ as soon as SendOutgoingData returns. The
  // bitrate observer is set, which keeps an audio module on the 10 ms passes; tests of the sparser
  // schedule build their module without it.
  void CreateModule(bool audio) {
    RtpRtcpModuleConfig config;
    config.audio = audio;
    config.clock = &clock_;
    config.outgoing_transport = &transport_;
    // Given to audio modules too, so that a test can show they leave the factory unused.
    config.video_sender_factory = &video_factory_;
    config.send_bitrate_observer = &observers_;
    config.event_log = &observers_;
    config.remote_bitrate_estimator = &remote_estimator_;
    config.flags.h5_compatible = &h5_compatible_;
    module_ = RtpRtcpModule::Create(config);
    module_->SetSSRC(kSsrc);
    module_->SetRemoteSSRC(kRemoteSsrc);
    module_->SetRTCPStatus(RtcpMode::kCompound);
  }

  // A voice channel's module (no bitrate statistics unless `bitrate_observer`)
  // that is sending and has sent a frame; null when the frame was refused.
  std::unique_ptr<RtpRtcpModule> CreateSendingAudioModule(Transport* transport,
                                                          BitrateStatisticsObserver* bitrate_observer) {
    RtpRtcpModuleConfig config;
    config.audio = true;
    config.clock = &clock_;
    config.outgoing_transport = transport;
    config.send_bitrate_observer = bitrate_observer;
    config.remote_bitrate_estimator = &remote_estimator_;
    config.flags.h5_compatible = &h5_compatible_;
    std::unique_ptr<RtpRtcpModule> module = RtpRtcpModule::Create(config);
    module->SetSSRC(kSsrc);
    module->SetRemoteSSRC(kRemoteSsrc);
    module->SetRTCPStatus(RtcpMode::kCompound);
    module->SetSendingStatus(true);
    const uint8_t frame[160] = {};
    // The order matters: a refused payload registration short-circuits, so no frame is sent for
    // it. The 160 bytes are 20 ms of PCMU at 8000 Hz, one byte a sample.
    if (module->RegisterSendPayload("PCMU", 0, 8000, 1, 64000) != 0 ||
        !module->SendOutgoingData(1, 0, 160, clock_.TimeInMilliseconds(), frame, sizeof(frame), nullptr,
                                  nullptr, nullptr)) {
      // Failure is reported as null because gtest's ASSERT macros return void and cannot be used
      // in a function with a result. Callers assert on the pointer before using it.
      return nullptr;
    }
    return module;
  }

  // A sending video module with TMMBR on whose remote estimate is
  // `bitrate_bps` over `ssrcs`, past its first frame and process pass (a
  // sending compound sender reports only once it has media).
  void StartSendingVideoWithTmmbr(std::vector<uint32_t> ssrcs, uint32_t bitrate_bps) {
    CreateModule(false);
    module_->SetTMMBRStatus(true);
    module_->SetSendingStatus(true);
    // The estimate has to be in place before the Process call below: the bitrate test sends its
    // TMMBR without running another pass.
    remote_estimator_.ssrcs = std::move(ssrcs);
    remote_estimator_.bitrate_bps = bitrate_bps;
    module_->RegisterVideoSendPayload(100, "VP8");
    const uint8_t frame[100] = {};
    ASSERT_TRUE(module_->SendOutgoingData(3, 100, 0, 1, frame, sizeof(frame), nullptr, nullptr, nullptr));
    clock_.AdvanceTimeMilliseconds(5);
    module_->Process();
  }

  // Needs CreateModule first. The whole packet goes in as one datagram, and the 0 asserted at the
  // end means the RTCP receiver accepted it. A failed ASSERT leaves this helper but not the
  // calling test, which runs on with the failure recorded.
  void Receive(const rtcp::RtcpPacket& packet) {
    PacketCollector collector;
    ASSERT_TRUE(packet.Build(1500, &collector));
    ASSERT_EQ(0, module_->IncomingRtcpPacket(collector.bytes.data(), collector.bytes.size()));
  }

  void ReceiveReceiverReport() {
    rtcp::ReceiverReport report;
    report.SetSenderSsrc(kRemoteSsrc);
    rtcp::ReportBlock block;
    // The block names the SSRC that CreateModule gave the module, so this is a report on the
    // module's own stream. A block about another SSRC would not stand for the peer hearing us.
    block.SetMediaSsrc(kSsrc);
    block.SetExtHighestSeqNum(1000);
    report.AddReportBlock(block);
    PacketCollector collector;
    ASSERT_TRUE(report.Build(1500, &collector));
    ASSERT_EQ(0, module_->IncomingRtcpPacket(collector.bytes.data(), collector.bytes.size()));
  }

  // A receive-side estimator that reports `bitrate_bps` over `ssrcs`.
  class FixedRemoteEstimate : public RemoteBitrateEstimator {
   public:
    bool LatestEstimate(std::vector<uint32_t>* out_ssrcs, uint32_t* out_bitrate_bps) const override {
      // A bitrate of 0, the default, stands for no estimate yet; the outputs are then left
      // untouched. Otherwise the bitrate is the total over `ssrcs`, not a rate per stream.
      if (bitrate_bps == 0) return false;
      *out_ssrcs = ssrcs;
      *out_bitrate_bps = bitrate_bps;
      return true;
    }
    void RemoveStream(uint32_t) override {}
    void OnRttUpdate(int64_t, int64_t) override {}
    void IncomingPacket(int64_t, size_t, const RtpHeaderInfo&) override {}
    void SetMinBitrate(int) override {}
    int64_t TimeUntilNextProcess() override { return 1000; }
    void Process() override {}
    std::vector<uint32_t> ssrcs;
    uint32_t bitrate_bps = 0;
  };

  SimulatedClock clock_;
  test::RecordingTransport transport_;
  test::ScriptedVideoSenderFactory video_factory_;
  test::RecordingSendObservers observers_;
  FixedRemoteEstimate remote_estimator_;
  std::atomic<bool> h5_compatible_{true};
  // Declared last so that it is destroyed first: the module holds plain pointers to the clock,
  // transport, factory, observers, estimator and flag above, which must still exist while its
  // destructor runs.
  std::unique_ptr<RtpRtcpModule> module_;
};

TEST_F(RtpRtcpModuleTest, ProcessRunsOnceAFrame) {
  CreateModule(true);
  module_->Process();
  EXPECT_EQ(10, module_->TimeUntilNextProcess());
  clock_.AdvanceTimeMilliseconds(12);
  // The wait counts from the last Process call and is not clamped at zero: 10 - 12 = -2 says the
  // pass is 2 ms late.
  EXPECT_EQ(-2, module_->TimeUntilNextProcess());
}

// The module a process thread knows the RTP/RTCP module as.
class IdleProcessModule : public Module {
  // The tests use this object for its address, which is what they expect to find in the list of
  // woken modules; its schedule plays no part.
  int64_t TimeUntilNextProcess() override { return 0; }
  void Process() override {}
};

// A module driven by a process thread's loop, with the passes it was given
// and the times it sent RTCP.
struct ReportingStream {
  // Stands before `module` so that it outlives it, as the module borrows the transport it sends
  // on.
  test::RecordingTransport transport;
  std::unique_ptr<RtpRtcpModule> module;
  int passes = 0;
  std::vector<int64_t> report_times_ms;
};

// The same number of reports, each within a 10 ms pass of the other's.
void ExpectReportsWithinAPass(const ReportingStream& expected, const ReportingStream& actual) {
  // Has to be an ASSERT: the loop below indexes both vectors by the length of the first.
  ASSERT_EQ(expected.report_times_ms.size(), actual.report_times_ms.size());
  for (size_t i = 0; i < expected.report_times_ms.size(); ++i) {
    // With a 10 ms interval, a report expected at 5000 may leave from 4990 to 5010, both ends
    // included.
    EXPECT_GE(actual.report_times_ms[i], expected.report_times_ms[i] - RtpRtcpModule::kProcessIntervalMs);
    EXPECT_LE(actual.report_times_ms[i], expected.report_times_ms[i] + RtpRtcpModule::kProcessIntervalMs);
  }
}

// A started video send stream without frames (an audio call's video) comes
// in for the RTT only; its first frame wakes it back onto the 10 ms passes.
TEST_F(RtpRtcpModuleTest, VideoSendStreamWaitsForItsFirstFrameBetweenRttPasses) {
  test::RecordingProcessThread thread;
  IdleProcessModule process_module;
  // Audio, and video that does not send, keep their passes.
  for (bool audio : {true, false}) {
    CreateModule(audio);
    module_->SetSendingStatus(audio);
    module_->Process();
    EXPECT_EQ(10, module_->TimeUntilNextProcess()) << audio;
  }
  CreateModule(false);
  module_->AttachProcessThread(&thread, &process_module);
  module_->SetSendingStatus(true);
  module_->RegisterVideoSendPayload(100, "VP8");
  module_->Process();
  // The pass above ran the RTT work too and the clock has not moved since, so the full second to
  // the next RTT pass remains.
  EXPECT_EQ(1000, module_->TimeUntilNextProcess());
  const uint8_t frame[100] = {};
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(module_->SendOutgoingData(3, 100, 3000 * i, 1 + 33 * i, frame, sizeof(frame), nullptr,
                                          nullptr, nullptr));
  // Two frames but one entry: the first frame ends the long wait, and the second finds the module
  // already on its 10 ms passes.
  EXPECT_EQ(std::vector<Module*>{&process_module}, thread.woken);
  EXPECT_EQ(10, module_->TimeUntilNextProcess());
  // Detaching is required, since module_ belongs to the fixture and outlives the local thread and
  // process_module. Left attached, it would keep pointers to destroyed objects.
  module_->AttachProcessThread(nullptr, nullptr);
}

// A module that neither sends nor knows a remote source (a voice channel
// that only plays in the background) comes in for the RTT only; sending, a
// remote SSRC or TMMBR wakes it back onto the 10 ms passes, each once.
TEST_F(RtpRtcpModuleTest, ModuleWithNobodyToReportToWaitsBetweenRttPasses) {
  struct Case {
    const char* name;
    // Applied twice in a row to the same module, so it must be a change that has nothing new to
    // say the second time.
    std::function<void(RtpRtcpModule*)> wake;
  };
  const Case cases[] = {
      {"sending", [](RtpRtcpModule* module) { module->SetSendingStatus(true); }},
      {"a remote SSRC", [](RtpRtcpModule* module) { module->SetRemoteSSRC(kRemoteSsrc); }},
      {"TMMBR", [](RtpRtcpModule* module) { module->SetTMMBRStatus(true); }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    test::RecordingProcessThread thread;
    IdleProcessModule process_module;
    CreateModule(true);
    // Undoes the remote SSRC that CreateModule set, as 0 counts as knowing no remote source. With
    // sending and TMMBR off as well, each case then adds exactly one reason to leave the idle
    // schedule.
    module_->SetRemoteSSRC(0);
    module_->AttachProcessThread(&thread, &process_module);
    module_->Process();
    EXPECT_EQ(1000, module_->TimeUntilNextProcess());
    test.wake(module_.get());
    test.wake(module_.get());
    // One entry after two calls shows that repeating a setting does not wake the thread again.
    EXPECT_EQ(std::vector<Module*>{&process_module}, thread.woken);
    EXPECT_EQ(10, module_->TimeUntilNextProcess());
    module_->AttachProcessThread(nullptr, nullptr);
  }
}

// A sending audio stream without bitrate statistics or TMMBR (a voice
// channel's) comes in only when its next report or RTT pass is due: the
// same reports leave within a pass of when a module on the 10 ms passes
// sends them, at a hundredth of the passes.
TEST_F(RtpRtcpModuleTest, AudioStreamComesInOnlyForItsReportsAndRtt) {
  ReportingStream streams[2];
  for (int i = 0; i < 2; ++i) {
    // The bitrate observer is the one difference between the two: stream 0 has it and stays on the
    // 10 ms passes as the reference, stream 1 lacks it and waits for its reports and RTT.
    streams[i].module = CreateSendingAudioModule(&streams[i].transport, i == 0 ? &observers_ : nullptr);
    ASSERT_TRUE(streams[i].module);
  }
  // A process thread's loop, in 1 ms steps of the fake clock.
  for (int ms = 0; ms < 30000; ++ms) {
    for (ReportingStream& stream : streams) {
      // Zero or a negative wait means due. Each stream gets at most one pass per step, and both
      // see the same clock value because time moves only after the inner loop.
      if (stream.module->TimeUntilNextProcess() > 0) continue;
      ++stream.passes;
      // The count before the pass tells whether it sent anything. A pass that sends several
      // datagrams is still recorded as one report time.
      const size_t sent = stream.transport.rtcp.size();
      stream.module->Process();
      if (stream.transport.rtcp.size() > sent) stream.report_times_ms.push_back(clock_.TimeInMilliseconds());
    }
    clock_.AdvanceTimeMilliseconds(1);
  }
  // 30000 ms at one pass per 10 ms gives 3000 passes; the bound leaves room for ten fewer.
  EXPECT_GE(streams[0].passes, 2990);
  // Guards the comparison below against passing on two empty or nearly empty lists.
  ASSERT_GE(streams[0].report_times_ms.size(), 4u);
  ExpectReportsWithinAPass(streams[0], streams[1]);
  // The 1 s RTT passes and the reports.
  EXPECT_LE(streams[1].passes, 30 + static_cast<int>(streams[1].report_times_ms.size()) + 1);
}

// A receive-only video stream (a subscription's) has no bitrate statistics
// either: driven by its own schedule it sends the reports, REMB among them,
// that it sends when a process thread runs it on every 10 ms pass, within a
// pass of the same times, and comes in only for them and its RTT; each new
// estimate wakes its thread.
TEST_F(RtpRtcpModuleTest, ReceiveOnlyVideoStreamComesInOnlyForItsReportsAndRtt) {
  ReportingStream streams[2];  // On the 10 ms passes, then on its own schedule.
  test::RecordingProcessThread thread;
  IdleProcessModule process_module;
  for (ReportingStream& stream : streams) {
    // No video sender factory or bitrate observer is set. Being receive-only and without the
    // observer is what puts the stream on the sparse schedule.
    RtpRtcpModuleConfig config;
    config.receiver_only = true;
    config.clock = &clock_;
    config.outgoing_transport = &stream.transport;
    stream.module = RtpRtcpModule::Create(config);
    stream.module->SetSSRC(kSsrc);
    stream.module->SetRemoteSSRC(kRemoteSsrc);
    stream.module->SetRTCPStatus(RtcpMode::kCompound);
    stream.module->SetREMBStatus(true);
  }
  // Stream 0 stays unattached, so thread.woken holds the wakes of stream 1 alone and can be
  // compared with the number of estimates.
  streams[1].module->AttachProcessThread(&thread, &process_module);
  int estimates = 0;
  // A process thread's loop, in 1 ms steps of the fake clock; an estimate
  // every 2.5 s.
  for (int ms = 0; ms < 30000; ++ms) {
    // Fires at 1234, 3734 and so on up to 28734, which makes 12 estimates. They fall 4 ms after a
    // multiple of ten, so stream 0 meets an estimate between two of its passes and sends it up to
    // 6 ms later, within the tolerance of the comparison.
    if (ms % 2500 == 1234) {
      // The bitrate grows with `ms`, from 1734000 at the first call, so every call brings a new
      // value and not a repeat.
      for (ReportingStream& stream : streams) stream.module->SetREMBData(500000 + 1000 * ms, {kRemoteSsrc});
      ++estimates;
    }
    for (int i = 0; i < 2; ++i) {
      ReportingStream& stream = streams[i];
      // Stream 0 ignores what its module asks for and runs at clock times divisible by 10; stream
      // 1 runs when its module says so.
      const bool due = i == 0 ? clock_.TimeInMilliseconds() % RtpRtcpModule::kProcessIntervalMs == 0
                              : stream.module->TimeUntilNextProcess() <= 0;
      if (!due) continue;
      ++stream.passes;
      const size_t sent = stream.transport.rtcp.size();
      stream.module->Process();
      if (stream.transport.rtcp.size() > sent) stream.report_times_ms.push_back(clock_.TimeInMilliseconds());
    }
    clock_.AdvanceTimeMilliseconds(1);
  }
  EXPECT_EQ(static_cast<size_t>(estimates), thread.woken.size());
  ASSERT_GE(streams[0].report_times_ms.size(), 30u);
  ExpectReportsWithinAPass(streams[0], streams[1]);
  // Matching times are not enough: this checks that the same packet types left in the same order,
  // so no REMB was dropped or added by the sparse schedule.
  EXPECT_EQ(ReadRtcp(streams[0].transport).types, ReadRtcp(streams[1].transport).types);
  EXPECT_GE(streams[0].passes, 2990);
  // The 1 s RTT passes and the reports.
  EXPECT_LE(streams[1].passes, 30 + static_cast<int>(streams[1].report_times_ms.size()) + 1);
  // The streams array is declared before the thread and is therefore destroyed after it, so stream
  // 1 must let go of the thread first.
  streams[1].module->AttachProcessThread(nullptr, nullptr);
}

// Such a stream's report brought forward (a new estimate to send, a changed
// SSRC, RTCP turned on) wakes its thread, as does TMMBR (its 10 ms passes);
// a report put off does not.
TEST_F(RtpRtcpModuleTest, AudioStreamReportBroughtForwardWakesItsThread) {
  struct Case {
    const char* name;
    std::function<void(RtpRtcpModule*)> change;
    bool wakes;
    // How soon the pass after the woken one may be due: an upper bound in ms, except that 0 means
    // the report left in the woken pass and the next is more than 100 ms off. It is not read for a
    // case that does not wake.
    int64_t next_pass_ms;
  };
  const Case cases[] = {
      {"an estimate", [](RtpRtcpModule* module) { module->SetREMBData(300000, {kRemoteSsrc}); }, true, 0},
      {"a changed SSRC", [](RtpRtcpModule* module) { module->SetSSRC(kSsrc + 1); }, true, 100},
      {"TMMBR", [](RtpRtcpModule* module) { module->SetTMMBRStatus(true); }, true, 10},
      {"the same RTCP mode", [](RtpRtcpModule* module) { module->SetRTCPStatus(RtcpMode::kCompound); }, false,
       -1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    test::RecordingProcessThread thread;
    IdleProcessModule process_module;
    std::unique_ptr<RtpRtcpModule> module = CreateSendingAudioModule(&transport_, nullptr);
    ASSERT_TRUE(module);
    module->AttachProcessThread(&thread, &process_module);
    // Long enough for the pending report to leave in the next pass, so that the wait measured
    // afterwards is a long one which a change can visibly shorten.
    clock_.AdvanceTimeMilliseconds(3000);
    module->Process();
    const int64_t wait_ms = module->TimeUntilNextProcess();
    EXPECT_GT(wait_ms, 100);
    // The RTT pass, due every second, caps the wait even when the next report is further away.
    EXPECT_LE(wait_ms, 1000);
    test.change(module.get());
    EXPECT_EQ(test.wakes ? 1u : 0u, thread.woken.size());
    if (test.wakes) {
      // The thread runs the pass at once, and the next is due as asked.
      module->Process();
      const int64_t next_ms = module->TimeUntilNextProcess();
      if (test.next_pass_ms == 0) {
        EXPECT_GT(next_ms, 100);
      } else {
        EXPECT_LE(next_ms, test.next_pass_ms);
      }
    } else {
      // The clock has not moved, so an exact match shows that the schedule was left alone.
      EXPECT_EQ(wait_ms, module->TimeUntilNextProcess());
    }
    module->AttachProcessThread(nullptr, nullptr);
  }
}

TEST_F(RtpRtcpModuleTest, ReceiverReportTimeoutIsLoggedOncePerMinuteWithItsCount) {
  CreateModule(false);
  module_->SetSendingStatus(true);
  clock_.AdvanceTimeMilliseconds(60000);
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  // The peer reports once every 4 s: each gap passes the 3 s time-out.
  for (int cycle = 0; cycle < 17; ++cycle) {
    // Ends the running time-out, so each 4 s cycle produces a new one about 3 s after its report.
    ReceiveReceiverReport();
    for (int step = 0; step < 40; ++step) {
      clock_.AdvanceTimeMilliseconds(100);
      module_->Process();
    }
  }
  EXPECT_EQ(2, log.Count("Timeout: No RTCP RR received."));
  EXPECT_EQ(1, log.Count("Process: Timeout: No RTCP RR received.NO RTCP CNT0"));
  // The count is of time-outs passed over since the last logged one. The first falls at about 3 s
  // and is logged with 0. Those of the next 14 cycles, at 7 to 59 s, are only counted, and the one
  // at 63 s, a minute after the first, is logged with 14. The run ends at 68 s, before a third
  // line could be due.
  EXPECT_EQ(1, log.Count("Process: Timeout: No RTCP RR received.NO RTCP CNT14"));
}

TEST_F(RtpRtcpModuleTest, SendNackSendsTheFirst253EachTime) {
  CreateModule(true);
  std::vector<uint16_t> list;
  // 300 consecutive numbers, 47 more than kMaxNackListSize allows in one send.
  for (uint16_t s = 1000; s < 1300; ++s) list.push_back(s);
  kiv_test::CapturingLogSink log;
  ASSERT_EQ(0, module_->SendNACK(list.data(), static_cast<uint16_t>(list.size())));
  ASSERT_EQ(0, module_->SendNACK(list.data(), static_cast<uint16_t>(list.size())));
  // The range describes what was sent, not what was asked: 1000 + 253 - 1 = 1252.
  EXPECT_EQ(2, log.Count("audio_SendNACK start_sn 1000 end_sn 1252 size 253"));
  const std::vector<uint16_t> first_253(list.begin(), list.begin() + 253);
  EXPECT_EQ((std::vector<std::vector<uint16_t>>{first_253, first_253}), ReadRtcp(transport_).nacks);
  // Every listed number counts as lost on the receive side (a number still
  // held from the first call counts once), none on the send side.
  RtcpPacketLossStats received;
  module_->GetRtcpPacketLossStats(false, kRemoteSsrc, &received);
  // The numbers are consecutive, so they form a run, and none of them is an isolated loss.
  EXPECT_EQ(0, received.single_packet_loss_count);
  EXPECT_GE(received.multiple_packet_loss_packet_count, 300);
  RtcpPacketLossStats sent;
  module_->GetRtcpPacketLossStats(true, kSsrc, &sent);
  EXPECT_EQ(0, sent.multiple_packet_loss_packet_count);
}

TEST_F(RtpRtcpModuleTest, SentRtcpReachesTheEventLog) {
  CreateModule(false);
  ASSERT_EQ(0, module_->RequestKeyFrame());
  const uint16_t nack_list[] = {5, 9};
  ASSERT_EQ(0, module_->SendNACK(nack_list, 2));
  // An ASSERT, because the expected lengths below index the first two datagrams.
  ASSERT_EQ(2u, transport_.rtcp.size());
  EXPECT_EQ(observers_.logged_rtcp_lengths,
            (std::vector<size_t>{transport_.rtcp[0].size(), transport_.rtcp[1].size()}));
}

TEST_F(RtpRtcpModuleTest, RequestKeyFrameFollowsTheMethod) {
  CreateModule(false);
  EXPECT_EQ(0, module_->RequestKeyFrame());
  ASSERT_EQ(0, module_->SetKeyFrameRequestMethod(RtpRtcpModule::kKeyFrameRequestFir));
  EXPECT_EQ(0, module_->RequestKeyFrame());
  // The setter takes an unknown method and answers 0. The refusal comes from the next
  // RequestKeyFrame, which returns -1 and adds no feedback packet to the two already sent.
  ASSERT_EQ(0, module_->SetKeyFrameRequestMethod(2));
  EXPECT_EQ(-1, module_->RequestKeyFrame());
  std::vector<std::pair<uint8_t, uint8_t>> feedback;
  for (const auto& type : ReadRtcp(transport_).types) {
    // In compound mode feedback can travel together with reports, so other packet types are
    // filtered out before comparing.
    if (type.first == kRtcpPayloadFeedback) feedback.push_back(type);
  }
  // PLI is format 1, FIR format 4.
  EXPECT_EQ((std::vector<std::pair<uint8_t, uint8_t>>{{kRtcpPayloadFeedback, 1},
                                                      {kRtcpPayloadFeedback, 4}}),
            feedback);
}

TEST_F(RtpRtcpModuleTest, AudioPacketSizeAndRttBeforeAnyReport) {
  CreateModule(true);
  EXPECT_EQ(0, module_->SetAudioPacketSize(12345));
  // A value that RTT cannot leave by accident: reading 0 afterwards proves that the output was
  // written although no report has arrived.
  int64_t rtt = -5;
  module_->RTT(kRemoteSsrc, &rtt, nullptr, nullptr, nullptr);
  EXPECT_EQ(0, rtt);
  CreateModule(false);
  EXPECT_EQ(-1, module_->SetAudioPacketSize(160));
}

TEST_F(RtpRtcpModuleTest, ReceivedNackCountsLossesAndResends) {
  CreateModule(true);
  module_->SetStorePacketsStatus(true, 100);
  module_->SetSequenceNumber(10);
  // NACKed through the module: the send-side loss statistics.
  module_->OnReceivedNack({10, 11, 12, 20});
  RtcpPacketLossStats stats;
  module_->GetRtcpPacketLossStats(true, kSsrc, &stats);
  EXPECT_EQ(1, stats.single_packet_loss_count);
  EXPECT_EQ(1, stats.multiple_packet_loss_event_count);
  EXPECT_EQ(3, stats.multiple_packet_loss_packet_count);
  RtcpPacketLossStats other;
  module_->GetRtcpPacketLossStats(true, kSsrc + 1, &other);
  // Nothing is written for a foreign SSRC, so the zero is the struct's own initial value.
  EXPECT_EQ(0, other.single_packet_loss_count);
}

TEST_F(RtpRtcpModuleTest, ReceiveOnlyModuleHasNoSender) {
  RtpRtcpModuleConfig config;
  config.receiver_only = true;
  config.clock = &clock_;
  config.outgoing_transport = &transport_;
  // A local module with its own config; the fixture's module_ stays null in this test.
  std::unique_ptr<RtpRtcpModule> module = RtpRtcpModule::Create(config);
  EXPECT_FALSE(module->SendingMedia());
  EXPECT_EQ(-1, module->RegisterSendPayload("PCMU", 0, 8000, 1, 64000));
  EXPECT_TRUE(module->TimeToSendPacket(1, 1, 0, false, PacedPacketInfo()));
  EXPECT_EQ(0u, module->TimeToSendPadding(100, PacedPacketInfo()));
  EXPECT_FALSE(module->NackResponseTimedOut());
  module->OnReceivedNack({1, 2});
  // Every sender operation answers its neutral value and changes nothing.
  EXPECT_EQ(-1, module->RegisterSendPayload("VP8", 96));
  module->RegisterVideoSendPayload(96, "VP8");
  EXPECT_EQ(-1, module->DeRegisterSendPayload(0));
  EXPECT_EQ(-1, module->RegisterSendRtpHeaderExtension(kRtpExtensionAbsoluteSendTime, 3));
  EXPECT_EQ(-1, module->DeregisterSendRtpHeaderExtension(kRtpExtensionAbsoluteSendTime));
  EXPECT_FALSE(module->HasBweExtensions());
  EXPECT_EQ(0u, module->MaxRtpPacketSize());
  EXPECT_EQ(0, module->RtxSendStatus());
  EXPECT_FALSE(module->FlexfecSsrc());
  EXPECT_EQ(-1, module->SelectiveRetransmissions());
  EXPECT_FALSE(module->SetFecParameters(FecProtectionParams(), FecProtectionParams()));
  EXPECT_EQ(-1, module->SendTelephoneEventOutband(1, 100, 10));
  EXPECT_FALSE(module->StorePackets());
  const uint8_t frame[10] = {};
  EXPECT_FALSE(module->SendOutgoingData(1, 0, 0, 0, frame, sizeof(frame), nullptr, nullptr, nullptr));
  // Starting from 7 shows that each output is overwritten with 0 and not just left alone; the sum
  // is then 0 if all four were.
  uint32_t total = 7, video = 7, fec = 7, nack = 7;
  module->BitrateSent(&total, &video, &fec, &nack);
  EXPECT_EQ(0u, total + video + fec + nack);
  size_t bytes = 7;
  uint32_t packets = 7;
  EXPECT_EQ(0, module->DataCountersRTP(&bytes, &packets));
  EXPECT_EQ(0u, bytes);
  EXPECT_EQ(0u, packets);
  EXPECT_TRUE(transport_.packets.empty());
}

TEST_F(RtpRtcpModuleTest, VideoFramesReachTheVideoSenderAndItsConfiguration) {
  CreateModule(false);
  module_->RegisterVideoSendPayload(100, "H264");
  test::ScriptedVideoSender* video = video_factory_.made;
  ASSERT_NE(nullptr, video);
  // The fake splits every frame into this many packets, which is why three reach the transport
  // below and the marker is expected on the last, index 2.
  video->packets_per_frame = 3;
  const uint8_t frame[3000] = {};
  EXPECT_TRUE(module_->SendOutgoingData(3, 100, 900, 1, frame, sizeof(frame), nullptr, nullptr, nullptr));
  ASSERT_EQ(1u, video->frames.size());
  EXPECT_EQ(kRtpVideoH264, video->frames[0].video_type);
  // The caller passes a timestamp relative to the stream; the module adds its start timestamp
  // before the video sender sees the frame.
  EXPECT_EQ(module_->StartTimestamp() + 900, video->frames[0].rtp_timestamp);
  ASSERT_EQ(3u, transport_.packets.size());
  EXPECT_TRUE(transport_.packets[2].Marker());
  module_->SetRsfecConfig(127, 125);
  EXPECT_EQ((std::pair<int, int>{127, 125}), video->rsfec_config);
  EXPECT_EQ(0, module_->SetSelectiveRetransmissions(4));
  EXPECT_EQ(4, module_->SelectiveRetransmissions());
  video->video_bitrate = 500000;
  video->fec_bitrate = 60000;
  clock_.AdvanceTimeMilliseconds(10);  // A rate needs more than one millisecond.
  // `nack` starts at 7 so that the 0 checked below must have been written, while the video and FEC
  // rates are the ones scripted in the fake.
  uint32_t total = 0, video_rate = 0, fec = 0, nack = 7;
  module_->BitrateSent(&total, &video_rate, &fec, &nack);
  EXPECT_EQ(500000u, video_rate);
  EXPECT_EQ(60000u, fec);
  EXPECT_EQ(0u, nack);
  EXPECT_GT(total, 0u);
  // Only a header extension the video sender takes is registered.
  video->refused_extension = kRtpExtensionPlayoutDelay;
  // The video sender is asked as well, and its refusal makes the whole registration fail with -1.
  EXPECT_EQ(-1, module_->RegisterSendRtpHeaderExtension(kRtpExtensionPlayoutDelay, 6));
  EXPECT_FALSE(module_->HasBweExtensions());
  EXPECT_EQ(0, module_->RegisterSendRtpHeaderExtension(kRtpExtensionTransmissionTimeOffset, 2));
  EXPECT_TRUE(module_->HasBweExtensions());
  EXPECT_EQ(0, module_->DeregisterSendRtpHeaderExtension(kRtpExtensionTransmissionTimeOffset));
  EXPECT_FALSE(module_->HasBweExtensions());
}

TEST_F(RtpRtcpModuleTest, AudioModuleRefusesVideoOperations) {
  CreateModule(true);
  // The factory was in the config, yet no video sender was made, which leaves the calls below
  // nothing to act on.
  EXPECT_EQ(nullptr, video_factory_.made);
  EXPECT_EQ(-1, module_->SelectiveRetransmissions());
  EXPECT_FALSE(module_->SetFecParameters(FecProtectionParams(), FecProtectionParams()));
}

TEST_F(RtpRtcpModuleTest, RegisteringAVideoPayloadTheSenderRefusesIsFatal) {
  CreateModule(false);
  module_->RegisterVideoSendPayload(100, "VP8");
  // Payload type 100 already stands for VP8, so the sender refuses it for H264. The death test
  // runs the statement in a child process, leaving this process's module intact, and the empty
  // pattern accepts any message.
  EXPECT_DEATH(module_->RegisterVideoSendPayload(100, "H264"), "");
}

TEST_F(RtpRtcpModuleTest, DataCountersSplitPaddingFromMediaAcrossStreams) {
  CreateModule(true);
  ASSERT_EQ(0, module_->RegisterSendPayload("PCMU", 0, 8000, 1, 64000));
  const uint8_t frame[160] = {};
  ASSERT_TRUE(module_->SendOutgoingData(1, 0, 160, 0, frame, sizeof(frame), nullptr, nullptr, nullptr));
  // The result is what was sent, not what was asked: a request for 20 bytes produces 50 bytes of
  // padding here.
  ASSERT_EQ(50u, module_->TimeToSendPadding(20, PacedPacketInfo()));
  size_t bytes = 0, without_padding = 0, padding = 0;
  uint32_t packets = 0;
  ASSERT_EQ(0, module_->DataCountersRTPDetailed(&bytes, &without_padding, &padding, &packets));
  size_t wire_bytes = 0;
  for (const rtp::Packet& packet : transport_.packets) wire_bytes += packet.Size();
  // The total equals the sizes on the wire, so it includes RTP headers; taking off the 50 padding
  // bytes leaves payload and headers of both packets.
  EXPECT_EQ(wire_bytes, bytes);
  EXPECT_EQ(50u, padding);
  EXPECT_EQ(wire_bytes - 50, without_padding);
  EXPECT_EQ(2u, packets);
  size_t plain_bytes = 0;
  ASSERT_EQ(0, module_->DataCountersRTP(&plain_bytes, nullptr));
  EXPECT_EQ(bytes, plain_bytes);
}

TEST_F(RtpRtcpModuleTest, ProcessReportsBitratesEveryTenMilliseconds) {
  CreateModule(true);
  for (int i = 0; i < 10; ++i) {
    clock_.AdvanceTimeMilliseconds(5);
    // Process runs every 5 ms, twice as often as it is due, so the 10 ms spacing has to come from
    // the module: 50 ms give 5 reports for 10 calls.
    module_->Process();
  }
  EXPECT_EQ(5u, observers_.bitrates.size());
  EXPECT_EQ(kSsrc, observers_.bitrates.back().ssrc);
}

TEST_F(RtpRtcpModuleTest, TmmbrTargetIsTheRemoteEstimatePerStream) {
  StartSendingVideoWithTmmbr({1, 2, 3}, 900000);
  transport_.rtcp.clear();
  ASSERT_EQ(0, module_->SendRTCP(kRtcpTmmbr));
  // The estimate covers all three remote streams, so each gets an equal share: 900000 / 3 =
  // 300000.
  EXPECT_EQ(std::vector<uint64_t>{300000}, ReadRtcp(transport_).tmmbr_bitrates);
}

// A remote's request bounds us until it has been silent for 25 s; then the
// next report announces the bound lifted (an empty TMMBN).
TEST_F(RtpRtcpModuleTest, ExpiredTmmbrRequestRenewsTheBoundingSet) {
  StartSendingVideoWithTmmbr({1}, 300000);
  rtcp::Tmmbr request;
  request.SetSenderSsrc(kRemoteSsrc);
  // The item names kSsrc, this module's SSRC, which makes the request a bound on our own sending:
  // 500000 bps with 40 bytes of packet overhead.
  request.AddTmmbr(rtcp::TmmbItem(kSsrc, 500000, 40));
  Receive(request);
  transport_.rtcp.clear();
  ASSERT_EQ(0, module_->SendRTCP(kRtcpReport));
  EXPECT_EQ(std::vector<size_t>{1}, ReadRtcp(transport_).tmmbn_sizes);

  // One millisecond past the 25 s limit. The Process call that follows is what notices the expiry;
  // moving the clock alone changes nothing.
  clock_.AdvanceTimeMilliseconds(25001);
  module_->Process();
  transport_.rtcp.clear();
  ASSERT_EQ(0, module_->SendRTCP(kRtcpReport));
  EXPECT_EQ(std::vector<size_t>{0}, ReadRtcp(transport_).tmmbn_sizes);
  // Announced once.
  transport_.rtcp.clear();
  ASSERT_EQ(0, module_->SendRTCP(kRtcpReport));
  EXPECT_TRUE(ReadRtcp(transport_).tmmbn_sizes.empty());
}

TEST_F(RtpRtcpModuleTest, RemoteSenderReportCnameAndReferencePicture) {
  CreateModule(false);
  uint32_t secs = 0, frac = 0;
  // Read before any sender report has arrived. The same calls are repeated further down, so the
  // change from -1 to 0 is owed to the packets received in between.
  EXPECT_EQ(-1, module_->RemoteNTP(&secs, &frac, nullptr, nullptr, nullptr));
  RTCPSenderInfo info;
  EXPECT_EQ(-1, module_->RemoteRTCPStat(&info));
  char cname[RTCPReceiver::kCnameSize] = {};
  EXPECT_EQ(-1, module_->RemoteCNAME(kRemoteSsrc, cname));

  rtcp::SenderReport report;
  report.SetSenderSsrc(kRemoteSsrc);
  report.SetNtp(NtpTime(1234, 5678));
  report.SetRtpTimestamp(9000);
  // The report and the SDES arrive as two separate datagrams, and each is enough for its own
  // query.
  Receive(report);
  rtcp::Sdes sdes;
  ASSERT_TRUE(sdes.AddCName(kRemoteSsrc, "peer@example"));
  Receive(sdes);
  uint32_t rtp_timestamp = 0;
  EXPECT_EQ(0, module_->RemoteNTP(&secs, &frac, nullptr, nullptr, &rtp_timestamp));
  EXPECT_EQ(1234u, secs);
  EXPECT_EQ(5678u, frac);
  EXPECT_EQ(9000u, rtp_timestamp);
  EXPECT_EQ(0, module_->RemoteRTCPStat(&info));
  EXPECT_EQ(9000u, info.RTPtimeStamp);
  EXPECT_EQ(0, module_->RemoteCNAME(kRemoteSsrc, cname));
  EXPECT_STREQ("peer@example", cname);

  // The picture selection names the payload type being sent.
  module_->RegisterVideoSendPayload(100, "H264");
  const uint8_t frame[100] = {};
  ASSERT_TRUE(module_->SendOutgoingData(3, 100, 0, 1, frame, sizeof(frame), nullptr, nullptr, nullptr));
  // The picture id needs more than 32 bits, so a truncation anywhere between this call and the
  // parsed packet would show.
  ASSERT_EQ(0, module_->SendRTCPReferencePictureSelection(0x123456789AULL));
  EXPECT_EQ(std::vector<uint64_t>{0x123456789AULL}, ReadRtcp(transport_).rpsi_picture_ids);
}

TEST_F(RtpRtcpModuleTest, StateAndPlainSettingsRoundTrip) {
  CreateModule(true);
  RtpStateRecord state;
  state.sequence_number = 321;
  state.start_timestamp = 4444;
  module_->SetRtpState(state);
  EXPECT_EQ(321, module_->SequenceNumber());
  EXPECT_EQ(4444u, module_->StartTimestamp());
  EXPECT_EQ(321, module_->GetRtpState().sequence_number);
  RtpStateRecord rtx;
  rtx.sequence_number = 55;
  module_->SetRtxState(rtx);
  EXPECT_EQ(55, module_->GetRtxState().sequence_number);
  EXPECT_EQ(0, module_->SetMaxTransferUnit(1200));
  // The size comes back unchanged: nothing is taken off for IP or UDP headers.
  EXPECT_EQ(1200u, module_->MaxRtpPacketSize());
  // Only its address matters, as a pointer that can be recognised when it comes back.
  int marker = 0;
  EXPECT_EQ(nullptr, module_->GetOpaquePointer());
  module_->SetOpaquePointer(&marker);
  EXPECT_EQ(&marker, module_->GetOpaquePointer());
  EXPECT_EQ(RtcpMode::kCompound, module_->RTCP());
  EXPECT_EQ(-1, module_->SetCNAME(nullptr));
  module_->SetRtcpXrRrtrStatus(true);
  EXPECT_TRUE(module_->RtcpXrRrtrStatus());
  module_->SetREMBStatus(true);
  EXPECT_TRUE(module_->REMB());
  module_->SetRtxSendStatus(RTPSender::kRtxRetransmitted);
  EXPECT_EQ(RTPSender::kRtxRetransmitted, module_->RtxSendStatus());
}

}  // namespace
}  // namespace webrtc
