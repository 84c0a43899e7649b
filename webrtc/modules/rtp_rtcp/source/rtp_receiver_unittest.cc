#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_impl.h"

#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/recorded_trace_events.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet_observer_slot.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

// In place before the first parse looks its trace category up.
const bool kRtpReceiverTraceHooks = kiv_test::InstallTraceRecordingHooks();

constexpr uint32_t kSsrc = 0x12345678;
constexpr int kPcmuPayloadType = 0;
constexpr int kCnPayloadType = 13;
constexpr int kTelephoneEventPayloadType = 101;
// The largest 7-bit payload type, so with the top bit set the byte becomes 0xFF and the RED case
// can check the masking.
constexpr int kRedPayloadType = 127;
constexpr int kVp8PayloadType = 96;

CodecInst Codec(int payload_type, const char* name, int frequency) {
  CodecInst ci = {};
  ci.pltype = payload_type;
  // Copies at most one byte less than the array holds; with the zeroed struct the name stays
  // terminated even when cut short.
  strncpy(ci.plname, name, sizeof(ci.plname) - 1);
  ci.plfreq = frequency;
  ci.channels = 1;
  return ci;
}

struct Delivered {
  std::vector<uint8_t> payload;
  // Kept apart from `payload`, because a null pointer and an empty payload both end up as an empty
  // vector.
  bool null_payload;
  RtpReceivedHeader header;
};

class RecordingSink : public RtpPayloadSink {
 public:
  int32_t OnReceivedPayloadData(const uint8_t* payload, size_t length,
                                const RtpReceivedHeader& header) override {
    // Copies the bytes, since the pointer refers to a buffer that belongs to the caller and may be
    // gone when a test looks. The packet is recorded even when `result` makes the sink refuse it.
    delivered.push_back({payload ? std::vector<uint8_t>(payload, payload + length)
                                 : std::vector<uint8_t>(),
                         payload == nullptr, header});
    return result;
  }
  std::vector<Delivered> delivered;
  int32_t result = 0;
};

class RecordingFeedback : public RtpReceiverFeedback {
 public:
  int32_t OnInitializeDecoder(int8_t payload_type, const char* payload_name, int frequency,
                              size_t /*channels*/, int /*rate*/) override {
    // Joins name, type and frequency, so a PCMU set-up reads "PCMU/0/8000" and a test can compare
    // count, order and values in one go.
    decoders.push_back(std::string(payload_name) + "/" + std::to_string(payload_type) + "/" +
                       std::to_string(frequency));
    return initialize_result;
  }
  void OnIncomingSSRCChanged(uint32_t ssrc) override { ssrcs.push_back(ssrc); }
  void OnIncomingCSRCChanged(uint32_t csrc, bool added) override {
    // The sign tells added from removed: "+3" for a new CSRC 3, "-1" for a CSRC 1 that has gone.
    csrcs.push_back((added ? "+" : "-") + std::to_string(csrc));
  }
  std::vector<std::string> decoders;
  std::vector<uint32_t> ssrcs;
  std::vector<std::string> csrcs;
  // Set to -1 by tests that need the owner to fail a decoder set-up.
  int32_t initialize_result = 0;
};

RtpHeaderInfo Header(uint8_t payload_type, uint16_t sequence_number, uint32_t timestamp,
                     uint32_t ssrc = kSsrc) {
  RtpHeaderInfo header;
  header.payload_type = payload_type;
  header.sequence_number = sequence_number;
  header.timestamp = timestamp;
  header.ssrc = ssrc;
  // The length of the fixed RTP header.
  header.header_length = 12;
  // CheckSSRCChanged() passes this value to the decoder set-up, so it has to match the registered
  // clock rate for the expected strings to hold.
  header.payload_type_frequency = 8000;
  return header;
}

bool Deliver(RtpReceiverImpl* receiver, const RtpHeaderInfo& header,
             const std::vector<uint8_t>& payload) {
  // Every packet sent this way counts as in order, so an accepted one also moves the last sequence
  // number forward.
  return receiver->IncomingRtpPacket(header, payload.data(), payload.size(), PayloadUnion(), true);
}

class AudioReceiverTest : public ::testing::Test {
 protected:
  AudioReceiverTest()
      : clock_(1000000),
        receiver_(RtpReceiverImpl::CreateAudioReceiver(&clock_, &sink_, &feedback_, &registry_)) {
    EXPECT_EQ(0, receiver_->RegisterReceivePayload(Codec(kPcmuPayloadType, "PCMU", 8000)));
    EXPECT_EQ(0, receiver_->RegisterReceivePayload(Codec(kCnPayloadType, "CN", 8000)));
    EXPECT_EQ(0, receiver_->RegisterReceivePayload(
                     Codec(kTelephoneEventPayloadType, "telephone-event", 8000)));
    EXPECT_EQ(0, receiver_->RegisterReceivePayload(Codec(kRedPayloadType, "red", 8000)));
  }

  bool Receive(const RtpHeaderInfo& header, const std::vector<uint8_t>& payload) {
    return Deliver(receiver_.get(), header, payload);
  }

  // The receiver holds plain pointers to the four members before it. Declared last, it is built
  // after them and destroyed first, which its destructor needs to report remaining CSRCs to
  // feedback_.
  SimulatedClock clock_;
  RTPPayloadRegistry registry_;
  RecordingSink sink_;
  RecordingFeedback feedback_;
  std::unique_ptr<RtpReceiverImpl> receiver_;
};

TEST_F(AudioReceiverTest, SpeechReachesTheSinkAndSetsUpItsDecoderOnce) {
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  ASSERT_TRUE(Receive(Header(0, 1, 160), std::vector<uint8_t>(160, 0xFF)));
  // The second packet has the recorded payload type, so it takes the early return in
  // CheckPayloadChanged() and no second set-up follows. The timestamp step of 160 is 20 ms at 8000
  // Hz.
  ASSERT_TRUE(Receive(Header(0, 2, 320), std::vector<uint8_t>(160, 0xFF)));
  EXPECT_EQ(1, log.CountExact("Received first audio RTP packet"));
  EXPECT_EQ((std::vector<std::string>{"PCMU/0/8000"}), feedback_.decoders);
  EXPECT_EQ((std::vector<uint32_t>{kSsrc}), feedback_.ssrcs);
  ASSERT_EQ(2u, sink_.delivered.size());
  EXPECT_EQ(ReceivedFrameType::kAudioFrameSpeech, sink_.delivered[1].header.frame_type);
  EXPECT_EQ(160u, sink_.delivered[1].payload.size());
  uint32_t timestamp = 0;
  ASSERT_TRUE(receiver_->Timestamp(&timestamp));
  EXPECT_EQ(320u, timestamp);
  EXPECT_EQ(kSsrc, receiver_->SSRC());
}

TEST_F(AudioReceiverTest, PaddingOnlyPacketOfAnUnknownTypeIsAKeepAlive) {
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  RtpHeaderInfo header = Header(55, 1, 160);
  // Padding equals the 20 payload bytes sent next, which makes the packet a keep-alive. It must
  // leave no warning and no delivery behind.
  header.padding_length = 20;
  EXPECT_TRUE(Receive(header, std::vector<uint8_t>(20, 0)));
  EXPECT_TRUE(sink_.delivered.empty());
  EXPECT_TRUE(log.lines().empty());
  // With payload, the unknown type is refused.
  EXPECT_FALSE(Receive(Header(55, 2, 320), std::vector<uint8_t>(30, 1)));
  EXPECT_EQ(1, log.CountExact("Receiving invalid payload type."));
  // More padding than payload is never read.
  header.padding_length = 40;
  EXPECT_FALSE(Receive(header, std::vector<uint8_t>(20, 0)));
}

TEST_F(AudioReceiverTest, RedWithOneBlockIsUnwrappedAndRedInRedIsRefused) {
  // The first byte is the one-byte RED block header, here type 0 for PCMU, and the four bytes
  // after it are the speech that should reach the sink.
  std::vector<uint8_t> red = {kPcmuPayloadType, 1, 2, 3, 4};
  ASSERT_TRUE(Receive(Header(kRedPayloadType, 1, 160), red));
  ASSERT_EQ(1u, sink_.delivered.size());
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}), sink_.delivered[0].payload);
  // The delivered header carries the inner type, not the 127 the packet arrived with.
  EXPECT_EQ(kPcmuPayloadType, sink_.delivered[0].header.header.payload_type);
  EXPECT_FALSE(Receive(Header(kRedPayloadType, 2, 320), {kRedPayloadType, 9, 9}));
  // The first byte is 0xFF; masked with 0x7F it is 127 again, so the top bit does not hide the
  // nested RED.
  EXPECT_FALSE(Receive(Header(kRedPayloadType, 3, 480), {0x80 | kRedPayloadType, 9, 9, 9, 9}));
  EXPECT_EQ(1u, sink_.delivered.size());
}

TEST_F(AudioReceiverTest, NewSsrcOnTheSamePayloadTypeReinitialisesTheDecoderOnce) {
  ASSERT_TRUE(Receive(Header(0, 1, 160), std::vector<uint8_t>(160)));
  // Drops the set-up made by the very first packet, so what is counted below comes from the SSRC
  // change alone.
  feedback_.decoders.clear();
  // Same payload type from another sender: CheckSSRCChanged() asks for the decoder, and
  // CheckPayloadChanged() then sees an unchanged type and does not ask again.
  ASSERT_TRUE(Receive(Header(0, 500, 90000, kSsrc + 1), std::vector<uint8_t>(160)));
  ASSERT_TRUE(Receive(Header(0, 501, 90160, kSsrc + 1), std::vector<uint8_t>(160)));
  EXPECT_EQ((std::vector<std::string>{"PCMU/0/8000"}), feedback_.decoders);
  EXPECT_EQ((std::vector<uint32_t>{kSsrc, kSsrc + 1}), feedback_.ssrcs);
  // A failing set-up is logged; the packet still goes through.
  feedback_.initialize_result = -1;
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  // Type 0 is already recorded, so the failure arises on the SSRC path, which logs and goes on,
  // instead of on the payload type path, which refuses.
  ASSERT_TRUE(Receive(Header(0, 7, 1000, kSsrc + 2), std::vector<uint8_t>(160)));
  EXPECT_EQ(1, log.CountExact("Failed to create decoder for payload type: 0"));
}

TEST_F(AudioReceiverTest, FailingDecoderForANewPayloadTypeRefusesThePacket) {
  feedback_.initialize_result = -1;
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  // No type is recorded yet, so the set-up is asked for in CheckPayloadChanged(), whose -1 refuses
  // the packet. The SSRC path stays out of it, as its log would name the type without "PCMU".
  EXPECT_FALSE(Receive(Header(0, 1, 160), std::vector<uint8_t>(160)));
  EXPECT_EQ(1, log.CountExact("Failed to create decoder for payload type: PCMU/0"));
  EXPECT_EQ(1, log.CountExact("Receiving invalid payload type."));
}

TEST_F(AudioReceiverTest, ComfortNoiseIsMarkedAndLeavesTheSpeechPayload) {
  ASSERT_TRUE(Receive(Header(0, 1, 160), std::vector<uint8_t>(160)));
  ASSERT_TRUE(Receive(Header(kCnPayloadType, 2, 320), {40}));
  // Finds type 0 still recorded although comfort noise came in between, and so needs no new
  // decoder.
  ASSERT_TRUE(Receive(Header(0, 3, 480), std::vector<uint8_t>(160)));
  ASSERT_EQ(3u, sink_.delivered.size());
  EXPECT_EQ(ReceivedFrameType::kAudioFrameCN, sink_.delivered[1].header.frame_type);
  EXPECT_TRUE(sink_.delivered[1].header.audio.is_cng);
  // Comfort noise changed nothing: no second decoder set-up.
  EXPECT_EQ(1u, feedback_.decoders.size());
}

// Builds four bytes per event: the key, a byte whose top bit marks the end, and a 16-bit duration
// of 160. A pair {5, true} becomes 5, 0x80, 0, 160.
std::vector<uint8_t> Events(const std::vector<std::pair<uint8_t, bool>>& keys) {
  std::vector<uint8_t> payload;
  for (const auto& key : keys) {
    payload.insert(payload.end(), {key.first, static_cast<uint8_t>(key.second ? 0x80 : 0), 0, 160});
  }
  return payload;
}

TEST_F(AudioReceiverTest, TelephoneEventsStartAndEndKeys) {
  RTPReceiverAudio* audio = receiver_->audio_strategy();
  EXPECT_TRUE(audio->TelephoneEventPayloadType(kTelephoneEventPayloadType));
  // Six bytes are not a whole number of 4-byte events, so the packet is refused and key 5 in its
  // first four bytes is not started.
  EXPECT_FALSE(Receive(Header(kTelephoneEventPayloadType, 1, 160), {5, 0, 0, 160, 1, 0}));
  EXPECT_TRUE(audio->ActiveTelephoneEvents().empty());

  ASSERT_TRUE(Receive(Header(kTelephoneEventPayloadType, 2, 160), Events({{5, false}})));
  EXPECT_EQ((std::set<uint8_t>{5}), audio->ActiveTelephoneEvents());
  // Not forwarded while forwarding is off.
  EXPECT_TRUE(sink_.delivered.empty());
  // Same key with the end bit set, which takes it out of the active set again.
  ASSERT_TRUE(Receive(Header(kTelephoneEventPayloadType, 3, 160), Events({{5, true}})));
  EXPECT_TRUE(audio->ActiveTelephoneEvents().empty());

  // 12 events of which only the first 10 are read.
  std::vector<std::pair<uint8_t, bool>> twelve;
  // Keys 0 to 11 give 48 bytes. Keys 10 and 11 lie past the tenth event and must not show up as
  // active.
  for (uint8_t key = 0; key < 12; ++key) twelve.push_back({key, false});
  const std::vector<uint8_t> payload = Events(twelve);
  ASSERT_EQ(48u, payload.size());
  ASSERT_TRUE(Receive(Header(kTelephoneEventPayloadType, 4, 480), payload));
  EXPECT_EQ((std::set<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), audio->ActiveTelephoneEvents());

  audio->SetTelephoneEventForwardToDecoder(true);
  // The same payload again: its keys are active already, and with forwarding on it now reaches the
  // sink.
  ASSERT_TRUE(Receive(Header(kTelephoneEventPayloadType, 5, 480), payload));
  EXPECT_EQ(1u, sink_.delivered.size());
  // An active key above 15 only: consumed even when forwarding.
  std::vector<std::pair<uint8_t, bool>> ends;
  // Ten end events take up all the slots that are read, so the start of key 20 behind them is
  // ignored and the active set comes out empty.
  for (uint8_t key = 0; key < 10; ++key) ends.push_back({key, true});
  ends.push_back({20, false});
  ASSERT_TRUE(Receive(Header(kTelephoneEventPayloadType, 6, 640), Events(ends)));
  EXPECT_EQ((std::set<uint8_t>{}), audio->ActiveTelephoneEvents());
  ASSERT_TRUE(Receive(Header(kTelephoneEventPayloadType, 7, 800), Events({{20, false}})));
  EXPECT_EQ((std::set<uint8_t>{20}), audio->ActiveTelephoneEvents());
  // One more delivery than before, though two packets came in: the one that left key 20 active was
  // consumed.
  EXPECT_EQ(2u, sink_.delivered.size());
}

TEST_F(AudioReceiverTest, CsrcChangesAreReported) {
  struct Case {
    std::vector<uint32_t> csrcs;
    std::vector<std::string> expected;
  };
  // The rows build on each other, as each packet is compared with the CSRCs of the one before. The
  // last two rows hold only zeros, so just the count changes, 0 to 1 and 1 to 2, and the report is
  // "+0" each time.
  const Case cases[] = {
      {{1, 2}, {"+1", "+2"}},
      {{2, 3}, {"+3", "-1"}},
      {{2, 3}, {}},
      {{}, {"-2", "-3"}},
      {{}, {}},
      {{0}, {"+0"}},
      {{0, 0}, {"+0"}},
  };
  uint16_t sequence_number = 1;
  for (const Case& c : cases) {
    // Leaves only the reports of this row's packet to compare.
    feedback_.csrcs.clear();
    RtpHeaderInfo header = Header(0, sequence_number, sequence_number * 160u);
    ++sequence_number;
    header.num_csrcs = static_cast<uint8_t>(c.csrcs.size());
    for (size_t i = 0; i < c.csrcs.size(); ++i) header.arr_of_csrcs[i] = c.csrcs[i];
    ASSERT_TRUE(Receive(header, std::vector<uint8_t>(160)));
    // The number was already raised for the next row, hence the minus one.
    EXPECT_EQ(c.expected, feedback_.csrcs) << "packet " << sequence_number - 1;
  }
}

TEST_F(AudioReceiverTest, SourcesAreForgottenAfterTenSeconds) {
  RtpHeaderInfo header = Header(0, 1, 160);
  // CSRCs 7 and 8 belong to the first packet only, so they age together with its SSRC.
  header.num_csrcs = 2;
  header.arr_of_csrcs[0] = 7;
  header.arr_of_csrcs[1] = 8;
  ASSERT_TRUE(Receive(header, std::vector<uint8_t>(160)));
  clock_.AdvanceTimeMilliseconds(4000);
  // Sent at 4000 ms with another SSRC and no CSRCs. Four sources are then known, newest first: the
  // two SSRCs, then the two CSRCs.
  ASSERT_TRUE(Receive(Header(0, 2, 320, kSsrc + 1), std::vector<uint8_t>(160)));
  std::vector<RtpSource> sources = receiver_->GetSources();
  ASSERT_EQ(4u, sources.size());
  EXPECT_EQ(kSsrc + 1, sources[0].source_id);
  EXPECT_EQ(kSsrc, sources[1].source_id);
  EXPECT_TRUE(sources[2].is_csrc);
  // The first packet is now 10001 ms old and just past the limit of 10000, the second only 6001
  // ms. No packet arrives in between, so the age check in GetSources() alone has to hide the old
  // records.
  clock_.AdvanceTimeMilliseconds(6001);
  sources = receiver_->GetSources();
  ASSERT_EQ(1u, sources.size());
  EXPECT_EQ(kSsrc + 1, sources[0].source_id);
  EXPECT_FALSE(sources[0].is_csrc);
  // Takes the second packet to 10001 ms as well, which empties the result.
  clock_.AdvanceTimeMilliseconds(4000);
  EXPECT_TRUE(receiver_->GetSources().empty());
}

TEST_F(AudioReceiverTest, SourceListsStayBoundedWhenAPeerCyclesSources) {
  // The clock stands still throughout, so nothing ages out and only the size limit can hold the
  // lists down. Alternating two SSRCs adds an SSRC record with every packet.
  for (uint32_t n = 0; n < 3000; ++n) {
    RtpHeaderInfo header = Header(0, static_cast<uint16_t>(n), n * 160, kSsrc + (n % 2));
    header.num_csrcs = 15;
    // Gives CSRCs 0 to 14 for the first packet, 15 to 29 for the second and so on, with no value
    // used twice: 45000 in all.
    for (uint32_t i = 0; i < 15; ++i) header.arr_of_csrcs[i] = n * 15 + i;
    // The temporary vector lives until the end of the full expression, so its data stays valid
    // during the call.
    receiver_->IncomingRtpPacket(header, std::vector<uint8_t>(10).data(), 10, PayloadUnion(), true);
  }
  const std::vector<RtpSource> sources = receiver_->GetSources();
  // The SSRC records collapse to the two distinct ones, while the 512 CSRC records kept are all
  // different, which gives 514.
  EXPECT_EQ(2u + RtpReceiverImpl::kMaxSourceRecords, sources.size());
}

class RecordingObserver : public RtpPacketObserver {
 public:
  void OnRtpPacket(const uint8_t* data, int extension_type, size_t length,
                   uint32_t ssrc) override {
    // Copies the bytes, so a recorded call does not depend on the packet buffer afterwards.
    calls.push_back({std::vector<uint8_t>(data, data + length), extension_type, ssrc});
  }
  struct Call {
    std::vector<uint8_t> data;
    int type;
    uint32_t ssrc;
    // Lets EXPECT_EQ compare whole vectors of calls.
    bool operator==(const Call& o) const { return data == o.data && type == o.type && ssrc == o.ssrc; }
  };
  std::vector<Call> calls;
};

RtpHeaderInfo WithMediaExtension(RtpHeaderInfo header) {
  header.has_media_extension_data = true;
  // Rising bytes 0xA0 to 0xA7, so a shifted, shortened or reordered copy would show in the
  // comparison.
  for (uint8_t i = 0; i < 8; ++i) header.media_extension_data[i] = static_cast<uint8_t>(0xA0 + i);
  return header;
}

TEST_F(AudioReceiverTest, MediaExtensionDataReachesTheObserverSlot) {
  RecordingObserver observer;
  // The slot sits outside the receiver and holds a pointer to a local object, so it has to be
  // emptied before the test returns.
  SetRtpPacketObserver(&observer);
  ASSERT_TRUE(Receive(WithMediaExtension(Header(0, 1, 160)), std::vector<uint8_t>(160)));
  // Has no extension data, so it must not add a call. The packet after the removal has data but no
  // observer, and must not add one either.
  ASSERT_TRUE(Receive(Header(0, 2, 320), std::vector<uint8_t>(160)));
  SetRtpPacketObserver(nullptr);
  ASSERT_TRUE(Receive(WithMediaExtension(Header(0, 3, 480)), std::vector<uint8_t>(160)));
  const RecordingObserver::Call expected = {{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}, 13, kSsrc};
  // One entry stands for three packets: only the first had both the extension data and an
  // installed observer.
  EXPECT_EQ(std::vector<RecordingObserver::Call>{expected}, observer.calls);
}

// Removing the observer while packets arrive on another thread: each one
// installed is called, and once its removal returns no call runs or starts,
// so it may go at once (run under TSan: a call outside the slot's lock races
// the counters read here).
TEST(RtpPacketObserverSlotTest, RemovalNeverRacesACall) {
  struct CountingObserver : RtpPacketObserver {
    void OnRtpPacket(const uint8_t*, int, size_t, uint32_t) override {
      // A plain int on purpose: an atomic would hide from TSan a call made outside the slot's
      // lock.
      ++calls;
      if (removed) ++calls_after_removal;
    }
    // Written only under the slot's lock.
    int calls = 0;
    int calls_after_removal = 0;
    std::atomic<bool> removed{false};
  };
  std::atomic<bool> stop{false};
  // Counts finished notifications, which lets the main thread wait for progress without touching
  // the observer.
  std::atomic<uint64_t> notified{0};
  const uint8_t data[8] = {};
  std::thread packets([&] {
    while (!stop) {
      NotifyRtpPacketObserver(data, 13, 8, 1);
      ++notified;
    }
  });
  // Returns once a whole notification ran after the call.
  auto await_next_notification = [&] {
    // Two more are needed because one may already be running when the count is read. With 5 seen,
    // the sixth may have begun before this point, but the seventh surely began after it.
    const uint64_t seen = notified;
    while (notified < seen + 2) std::this_thread::yield();
  };
  for (int round = 0; round < 200; ++round) {
    auto observer = std::make_unique<CountingObserver>();
    SetRtpPacketObserver(observer.get());
    // Ensures the observer is called at least once before it is removed, which the check on
    // `calls` relies on.
    await_next_notification();
    SetRtpPacketObserver(nullptr);
    // Set only after the removal has returned, so a call that sees the flag is one that should not
    // have happened.
    observer->removed = true;
    // Gives the packet thread a full notification in which a late call would be counted.
    await_next_notification();
    EXPECT_GT(observer->calls, 0) << round;
    EXPECT_EQ(0, observer->calls_after_removal) << round;
    observer.reset();  // A call still running would touch freed memory.
  }
  // The thread uses the locals by reference, so it has to be stopped and joined before they go out
  // of scope.
  stop = true;
  packets.join();
}

// A depacketizer that hands the payload through and marks key frames by
// their first byte.
class PassThroughDepacketizer : public RtpDepacketizer {
 public:
  explicit PassThroughDepacketizer(std::vector<RtpVideoCodecTypes>* made, RtpVideoCodecTypes kind) {
    // Leaves one entry per depacketizer built, so tests can see how often the factory ran and for
    // which codec.
    made->push_back(kind);
  }
  bool Parse(ParsedPayload* parsed, const uint8_t* payload, size_t length) override {
    // Needs the marker byte and at least one byte of data; a single byte is the unreadable payload
    // of the test below.
    if (length < 2) return false;
    // Points into the caller's buffer past the marker byte; nothing is copied.
    parsed->payload = payload + 1;
    parsed->payload_length = length - 1;
    parsed->frame_type = payload[0] ? ReceivedFrameType::kVideoFrameKey
                                    : ReceivedFrameType::kVideoFrameDelta;
    return true;
  }
};

class VideoReceiverTest : public ::testing::Test {
 protected:
  VideoReceiverTest() : clock_(1000000) {
    // Passes no feedback, so these tests also run the do-nothing one. The factory writes to made_
    // through `this`, which is declared before receiver_ and so outlives it.
    receiver_ = RtpReceiverImpl::CreateVideoReceiver(
        &clock_, &sink_, nullptr, &registry_, [this](RtpVideoCodecTypes kind) {
          return std::make_unique<PassThroughDepacketizer>(&made_, kind);
        });
    VideoCodecSettings vp8;
    vp8.codec_type = kVideoCodecVP8;
    vp8.payload_type = kVp8PayloadType;
    strcpy(vp8.payload_name, "VP8");
    EXPECT_EQ(0, receiver_->RegisterReceivePayload(vp8));
  }

  bool Receive(const RtpHeaderInfo& header, const std::vector<uint8_t>& payload) {
    return Deliver(receiver_.get(), header, payload);
  }

  SimulatedClock clock_;
  RTPPayloadRegistry registry_;
  RecordingSink sink_;
  std::vector<RtpVideoCodecTypes> made_;
  std::unique_ptr<RtpReceiverImpl> receiver_;
};

TEST_F(VideoReceiverTest, PayloadIsDepacketizedWithThePictureIdExtension) {
  RtpHeaderInfo header = WithMediaExtension(Header(kVp8PayloadType, 10, 9000));
  header.has_picture_id = true;
  // 0x1234 is 4660, the number expected in the log line. The values set here should turn up in the
  // H.264 fields of the delivered video header.
  header.picture_id.picid = 0x1234;
  header.picture_id.has_tid = true;
  header.picture_id.tid = 2;
  header.picture_id.e_bit = true;
  header.picture_id.w_value = 1;
  header.has_video_rotation = true;
  header.video_rotation = 90;
  RecordingObserver observer;
  SetRtpPacketObserver(&observer);
  kiv_test::CapturingLogSink log;
  ASSERT_TRUE(Receive(header, {1, 5, 6, 7}));
  // Follows packet 10 with the same timestamp, so it continues the frame. Packet 12 follows
  // directly with a new timestamp and starts the next one.
  ASSERT_TRUE(Receive(Header(kVp8PayloadType, 11, 9000), {0, 8}));
  ASSERT_TRUE(Receive(Header(kVp8PayloadType, 12, 12000), {0, 9}));
  SetRtpPacketObserver(nullptr);
  EXPECT_EQ(1, log.CountExact("Received first video RTP packet"));
  // Only the first packet carries a picture id, so the line appears once. It shows 255 where the
  // header below holds -1: the same eight bits, read as unsigned and as signed.
  EXPECT_EQ(1, log.CountExact(
                   "ParseRtpPacket(): picture_id=4660, tid=2, ref_picId_delta=255, keyframe=1"));
  EXPECT_EQ(1u, observer.calls.size());
  ASSERT_EQ(3u, sink_.delivered.size());
  const RtpReceivedHeader& first = sink_.delivered[0].header;
  EXPECT_EQ((std::vector<uint8_t>{5, 6, 7}), sink_.delivered[0].payload);
  EXPECT_EQ(ReceivedFrameType::kVideoFrameKey, first.frame_type);
  EXPECT_EQ(kRtpVideoVp8, first.video.codec);
  EXPECT_EQ(0x1234, first.video.h264.picture_id);
  EXPECT_EQ(2, first.video.h264.temporal_id);
  EXPECT_EQ(-1, first.video.h264.ref_picture_delta);
  EXPECT_EQ(1, first.video.h264.simulcast_stream);
  EXPECT_EQ(90, first.video.rotation);
  EXPECT_TRUE(first.video.is_first_packet_in_frame);
  EXPECT_FALSE(sink_.delivered[1].header.video.is_first_packet_in_frame);
  EXPECT_TRUE(sink_.delivered[2].header.video.is_first_packet_in_frame);
  // The third packet has no rotation, and the 90 of the first must not carry over to it.
  EXPECT_EQ(0, sink_.delivered[2].header.video.rotation);
  // Three entries for three packets: the depacketizer is built anew for each one.
  EXPECT_EQ((std::vector<RtpVideoCodecTypes>{kRtpVideoVp8, kRtpVideoVp8, kRtpVideoVp8}), made_);
  // Padding alone reaches the sink as no data; a payload the codec cannot
  // read or a sink refusal fails the packet.
  RtpHeaderInfo padding = Header(kVp8PayloadType, 13, 15000);
  // Equal to the length of the payload sent next, so no data remains. The type is known, so this
  // is no keep-alive and still goes to the sink.
  padding.padding_length = 4;
  ASSERT_TRUE(Receive(padding, {0, 0, 0, 4}));
  EXPECT_TRUE(sink_.delivered.back().null_payload);
  EXPECT_FALSE(Receive(Header(kVp8PayloadType, 14, 15000), {1}));
  // The last packet parses well, so its failure can come only from the sink's answer.
  sink_.result = -1;
  EXPECT_FALSE(Receive(Header(kVp8PayloadType, 15, 15000), {1, 2}));
}

// A video receiver with the production depacketizers and H.264 on payload
// type 100.
std::unique_ptr<RtpReceiverImpl> H264Receiver(Clock* clock, RtpPayloadSink* sink,
                                              RTPPayloadRegistry* registry) {
  // Leaves the factory argument out, so the default null applies and the receiver uses its own
  // depacketizers.
  auto receiver = RtpReceiverImpl::CreateVideoReceiver(clock, sink, nullptr, registry);
  VideoCodecSettings h264;
  h264.codec_type = kVideoCodecH264;
  h264.payload_type = 100;
  strcpy(h264.payload_name, "H264");
  EXPECT_EQ(0, receiver->RegisterReceivePayload(h264));
  return receiver;
}

TEST(VideoReceiverProductionTest, H264PayloadsGoThroughTheH264Depacketizer) {
  SimulatedClock clock(1000000);
  RTPPayloadRegistry registry;
  RecordingSink sink;
  auto receiver = H264Receiver(&clock, &sink, &registry);
  // An FU-A start of an SEI unit comes out with its NAL header rebuilt.
  std::vector<uint8_t> payload(100, 1);
  // The low five bits of 0x7C are 28, the FU-A type. In 0x86 the top bit marks the start and the
  // low five bits give unit type 6, SEI.
  payload[0] = 0x7C;
  payload[1] = 0x86;
  ASSERT_TRUE(Deliver(receiver.get(), Header(100, 1, 0), payload));
  ASSERT_EQ(1u, sink.delivered.size());
  // The FU indicator is dropped and the FU header replaced, so 100 bytes come out as 99. The
  // rebuilt header takes the top three bits of 0x7C, which are 0x60, and adds type 6 to give 0x66.
  std::vector<uint8_t> expected(payload.begin() + 1, payload.end());
  expected[0] = 0x66;
  EXPECT_EQ(expected, sink.delivered[0].payload);
  const RtpReceivedHeader& header = sink.delivered[0].header;
  EXPECT_EQ(kRtpVideoH264, header.video.codec);
  EXPECT_EQ(kH264FuA, header.video.h264.packetization_type);
  EXPECT_EQ(6, header.video.h264.nalu_type);
  // A payload the depacketizer refuses fails the packet.
  EXPECT_FALSE(Deliver(receiver.get(), Header(100, 2, 0), {0x7C}));
  EXPECT_EQ(1u, sink.delivered.size());
}

TEST(RtpReceiverTraceTest, ParsingIsTracedInTheRtpCategory) {
  ASSERT_TRUE(kRtpReceiverTraceHooks);
  // Created before the first packet, so that both parses are recorded.
  kiv_test::RecordedTraceEvents events;
  SimulatedClock clock(1000000);
  RecordingSink sink;
  RTPPayloadRegistry audio_registry;
  RecordingFeedback feedback;
  auto audio = RtpReceiverImpl::CreateAudioReceiver(&clock, &sink, &feedback, &audio_registry);
  ASSERT_EQ(0, audio->RegisterReceivePayload(Codec(kPcmuPayloadType, "PCMU", 8000)));
  ASSERT_TRUE(Deliver(audio.get(), Header(kPcmuPayloadType, 7, 160), std::vector<uint8_t>(160, 0xFF)));
  // The registry remembers the last payload type, so the video receiver gets its own and does not
  // see the audio one.
  RTPPayloadRegistry video_registry;
  auto video = H264Receiver(&clock, &sink, &video_registry);
  std::vector<uint8_t> single_nal(20, 1);
  // The low five bits are 5, a single NAL unit, so this packet needs no fragment handling.
  single_nal[0] = 0x65;
  ASSERT_TRUE(Deliver(video.get(), Header(100, 9, 90000), single_nal));
  // Each parse gives a begin and an end event, the begin one with sequence number and timestamp.
  // The audio pair closes before the video pair opens, as the packets are handled one after the
  // other.
  EXPECT_EQ((std::vector<std::string>{
                "B disabled-by-default-webrtc_rtp Audio::ParseRtp seqnum:u=7 timestamp:u=160",
                "E disabled-by-default-webrtc_rtp Audio::ParseRtp",
                "B disabled-by-default-webrtc_rtp Video::ParseRtp seqnum:u=9 timestamp:u=90000",
                "E disabled-by-default-webrtc_rtp Video::ParseRtp"}),
            events.Texts());
}

}  // namespace
}  // namespace webrtc
