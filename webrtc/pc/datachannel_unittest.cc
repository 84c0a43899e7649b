/*
 * Exercises DataChannel and SctpSidAllocator without a real transport. A channel is created over
 * FakeDataProvider, the message that Init posted is run with Flush, and the provider's signals
 * then play the transport and the peer. Results are read from the provider's |sent| and |events|,
 * from a RecordingObserver and from the captured log. Observers are locals declared after their
 * channel and so die before it, which is why tests unregister them at the end.
 */
#include "webrtc/pc/datachannel.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "test/support/capturing_log_sink.h"
#include "test/support/pump_until.h"
#include "webrtc/pc/sctputils.h"
#include "webrtc/rtc_base/thread.h"

namespace webrtc {
namespace {

// The scripted session under the channels: it records what they send,
// answers each send with the next scripted result (success when none is
// left), and raises the transport's events on request.
class FakeDataProvider : public DataChannelProviderInterface {
 public:
  // One send the provider accepted; blocked and failed ones are not kept.
  struct Sent {
    cricket::SendDataParams params;
    std::string payload;
  };

  bool SendData(const cricket::SendDataParams& params,
                const rtc::CopyOnWriteBuffer& payload,
                cricket::SendDataResult* result) override {
    *result = cricket::SDR_SUCCESS;
    // A scripted result is used up before |blocked| is looked at, so one test can fail a single
    // send and let later ones through.
    if (!results.empty()) {
      *result = results.front();
      results.pop_front();
    } else if (blocked) {
      *result = cricket::SDR_BLOCK;
    }
    if (*result != cricket::SDR_SUCCESS)
      return false;
    sent.push_back({params, std::string(reinterpret_cast<const char*>(payload.cdata()),
                                        payload.size())});
    return true;
  }
  // The attempt is recorded before it may be refused, so "connect" in |events| does not mean that
  // the channel is connected.
  bool ConnectDataChannel(DataChannel* channel) override {
    events.push_back("connect");
    if (!connectable)
      return false;
    // Several channels may be connected at once, and each signal reaches them all. The channels
    // have to filter by id themselves, which the tests rely on.
    SignalReady.connect(channel, &DataChannel::OnChannelReady);
    SignalData.connect(channel, &DataChannel::OnDataReceived);
    SignalStreamClosed.connect(channel, &DataChannel::OnStreamClosedRemotely);
    return true;
  }
  void DisconnectDataChannel(DataChannel* channel) override {
    events.push_back("disconnect");
    SignalReady.disconnect(channel);
    SignalData.disconnect(channel);
    SignalStreamClosed.disconnect(channel);
  }
  void AddSctpDataStream(int sid) override {
    events.push_back("add " + std::to_string(sid));
  }
  void RemoveSctpDataStream(int sid) override {
    events.push_back("remove " + std::to_string(sid));
  }
  bool ReadyToSendData() const override { return ready; }

  // Plays a packet from the peer. |sid| is a stream id for SCTP channels; the RTP test passes an
  // SSRC, since both travel in the same field.
  void Receive(int sid, cricket::DataMessageType type, const std::string& bytes) {
    cricket::ReceiveDataParams params;
    params.ssrc = static_cast<uint32_t>(sid);
    params.type = type;
    SignalData(params, rtc::CopyOnWriteBuffer(bytes.data(), bytes.size()));
  }
  // The block is lifted first, because the signal makes the channel drain its queues before it
  // returns.
  void Unblock() {
    blocked = false;
    SignalReady(true);
  }

  // Whether ConnectDataChannel accepts the channel.
  bool connectable = true;
  // Read by Init through ReadyToSendData. When false, no ready message is posted and an SCTP
  // channel stays in kConnecting until SignalReady.
  bool ready = true;
  // Blocks each send for which no result is scripted, until Unblock.
  bool blocked = false;
  std::deque<cricket::SendDataResult> results;
  std::vector<Sent> sent;
  // Connections and stream registrations in call order, such as "connect", "add 1".
  std::vector<std::string> events;
  sigslot::signal1<bool> SignalReady;
  sigslot::signal2<const cricket::ReceiveDataParams&, const rtc::CopyOnWriteBuffer&>
      SignalData;
  sigslot::signal1<int> SignalStreamClosed;
};

// Keeps what the channel reports, in order. Messages are prefixed with "b:" for binary or "t:" for
// text, so one comparison covers both type and content.
class RecordingObserver : public DataChannelObserver {
 public:
  explicit RecordingObserver(DataChannelInterface* channel) : channel_(channel) {}
  void OnStateChange() override {
    // Reads the state back from the channel, so it also checks that the state is stored before the
    // observer is called.
    states.push_back(DataChannelInterface::DataStateString(channel_->state()));
  }
  void OnMessage(const DataBuffer& buffer) override {
    messages.push_back((buffer.binary ? "b:" : "t:") +
                       std::string(reinterpret_cast<const char*>(buffer.data.cdata()),
                                   buffer.size()));
  }
  // Gets the amount before the change, not the new one.
  void OnBufferedAmountChange(uint64_t previous) override {
    buffered_changes.push_back(previous);
  }
  std::vector<std::string> states;
  std::vector<std::string> messages;
  std::vector<uint64_t> buffered_changes;

 private:
  DataChannelInterface* const channel_;
};

// Leaves both retransmission limits unset, so the channel is reliable unless a test changes that.
InternalDataChannelInit SctpConfig(int id, InternalDataChannelInit::OpenHandshakeRole role,
                                   bool ordered = true) {
  InternalDataChannelInit config;
  config.id = id;
  config.open_handshake_role = role;
  config.ordered = ordered;
  return config;
}

class DataChannelTest : public ::testing::Test {
 protected:
  // Makes SCTP channels only; RTP tests call DataChannel::Create themselves.
  rtc::scoped_refptr<DataChannel> Create(const InternalDataChannelInit& config) {
    return DataChannel::Create(&provider_, cricket::DCT_SCTP, "chat", config);
  }
  // Runs the channel-ready message that Create posted.
  void Flush() { ASSERT_TRUE(kiv_test::RunPosted()); }
  std::string LastPayload() const {
    return provider_.sent.empty() ? "" : provider_.sent.back().payload;
  }

  // Outlives the channels, which hold a plain pointer to it and are locals of the test bodies.
  FakeDataProvider provider_;
};

// Follows an unordered channel through the whole opener handshake. It opens as soon as OPEN is
// sent, but its data goes ordered until the OPEN_ACK arrives.
TEST_F(DataChannelTest, OpenerSendsOpenAndSendsOrderedUntilAcknowledged) {
  // Verbose, because the note about ordered sending is logged at that level.
  kiv_test::CapturingLogSink log(rtc::LS_VERBOSE);
  auto channel = Create(SctpConfig(1, InternalDataChannelInit::ROLE_OPENER, false));
  ASSERT_TRUE(channel);
  RecordingObserver observer(channel.get());
  channel->RegisterObserver(&observer);
  EXPECT_EQ((std::vector<std::string>{"connect", "add 1"}), provider_.events);
  // Ready is applied after Create returned.
  EXPECT_TRUE(provider_.sent.empty());
  Flush();
  ASSERT_EQ(1u, provider_.sent.size());
  rtc::CopyOnWriteBuffer open;
  // The expected bytes come from the same writer the channel uses, so this checks that the right
  // label and settings are sent, not the message layout.
  WriteDataChannelOpenMessage("chat", SctpConfig(1, InternalDataChannelInit::ROLE_OPENER, false),
                              &open);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(open.cdata()), open.size()),
            LastPayload());
  EXPECT_EQ(cricket::DMT_CONTROL, provider_.sent[0].params.type);
  // Ordered although the channel was configured unordered.
  EXPECT_TRUE(provider_.sent[0].params.ordered);
  EXPECT_EQ(1u, provider_.sent[0].params.ssrc);
  // Only one change is seen: the observer was registered while the channel was connecting, and no
  // OPEN_ACK has come yet.
  EXPECT_EQ(std::vector<std::string>{"open"}, observer.states);

  ASSERT_TRUE(channel->Send(DataBuffer("before ack")));
  EXPECT_TRUE(provider_.sent.back().params.ordered);
  EXPECT_TRUE(log.Contains("Sending data as ordered for unordered DataChannel because the "
                           "OPEN_ACK message has not been received."));
  // One byte that the channel accepts as an OPEN_ACK, as the log line below confirms.
  provider_.Receive(1, cricket::DMT_CONTROL, "\x02");
  EXPECT_TRUE(log.Contains("DataChannel received OPEN_ACK message, sid = 1"));
  ASSERT_TRUE(channel->Send(DataBuffer("after ack")));
  EXPECT_FALSE(provider_.sent.back().params.ordered);
  EXPECT_EQ(cricket::DMT_TEXT, provider_.sent.back().params.type);
  // Only application data counts: "before ack" has 10 bytes and "after ack" 9, which makes 19. The
  // OPEN message is left out.
  EXPECT_EQ(2u, channel->messages_sent());
  EXPECT_EQ(19u, channel->bytes_sent());

  // Not waiting any more: a second OPEN_ACK is logged and dropped.
  provider_.Receive(1, cricket::DMT_CONTROL, "\x02");
  EXPECT_TRUE(log.Contains("DataChannel received unexpected CONTROL message, sid = 1"));
  EXPECT_TRUE(observer.messages.empty());
  channel->UnregisterObserver();
}

// Covers the other ways to a finished handshake: data in place of an OPEN_ACK, answering the
// peer's OPEN, and having no handshake at all. The channels are unordered, so an unordered send
// shows that the wait is over.
TEST_F(DataChannelTest, DataEndsTheWaitForOpenAckAndAnAckerIsReadyOnceItAnswers) {
  auto opener = Create(SctpConfig(1, InternalDataChannelInit::ROLE_OPENER, false));
  Flush();
  provider_.Receive(1, cricket::DMT_BINARY, "peer data");
  ASSERT_TRUE(opener->Send(DataBuffer("x")));
  EXPECT_FALSE(provider_.sent.back().params.ordered);

  auto acker = Create(SctpConfig(2, InternalDataChannelInit::ROLE_ACKER, false));
  Flush();
  // The acker's only handshake message is the OPEN_ACK. Having sent it, the channel waits for
  // nothing more from the peer.
  EXPECT_EQ("\x02", LastPayload());
  EXPECT_FALSE(provider_.sent.back().params.ordered);  // the channel's own ordering
  EXPECT_EQ(DataChannelInterface::kOpen, acker->state());
  ASSERT_TRUE(acker->Send(DataBuffer("y")));
  EXPECT_FALSE(provider_.sent.back().params.ordered);

  const size_t before = provider_.sent.size();
  auto negotiated = Create(SctpConfig(3, InternalDataChannelInit::ROLE_NONE, false));
  Flush();
  EXPECT_EQ(before, provider_.sent.size());  // no handshake
  EXPECT_EQ(DataChannelInterface::kOpen, negotiated->state());
  ASSERT_TRUE(negotiated->Send(DataBuffer("z")));
  EXPECT_FALSE(provider_.sent.back().params.ordered);
  // A plain DataChannelInit marked negotiated is converted to the internal settings, and the flag
  // has to survive the conversion.
  EXPECT_TRUE(DataChannel::Create(&provider_, cricket::DCT_SCTP, "n",
                                  InternalDataChannelInit([] {
                                    DataChannelInit init;
                                    init.negotiated = true;
                                    return init;
                                  }()))->negotiated());
}

// With the transport not ready the channel stays in kConnecting, so its data has to wait.
// Registering the observer delivers it without the channel opening.
TEST_F(DataChannelTest, EarlyDataIsDeliveredAndCountedOnRegistration) {
  provider_.ready = false;
  auto channel = Create(SctpConfig(1, InternalDataChannelInit::ROLE_NONE));
  provider_.Receive(1, cricket::DMT_TEXT, "one");
  provider_.Receive(1, cricket::DMT_BINARY, "two");
  // Sent on stream 2, so the channel on stream 1 drops it; it shows in neither the messages nor
  // the counts below.
  provider_.Receive(2, cricket::DMT_TEXT, "other stream");
  EXPECT_EQ(DataChannelInterface::kConnecting, channel->state());
  RecordingObserver observer(channel.get());
  channel->RegisterObserver(&observer);
  EXPECT_EQ((std::vector<std::string>{"t:one", "b:two"}), observer.messages);
  EXPECT_EQ(2u, channel->messages_received());
  // "one" and "two", 3 bytes each.
  EXPECT_EQ(6u, channel->bytes_received());
  channel->UnregisterObserver();
}

// Two ways to lose data on sending: a full queue, where closing must wait for what is already
// queued, and a hard error, where nothing waits.
TEST_F(DataChannelTest, SendQueueCapAndHardFailuresCloseAndSayFalse) {
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  auto channel = Create(SctpConfig(1, InternalDataChannelInit::ROLE_NONE));
  Flush();
  RecordingObserver observer(channel.get());
  channel->RegisterObserver(&observer);
  // Empty data is reported as sent without reaching the provider.
  EXPECT_TRUE(channel->Send(DataBuffer(rtc::CopyOnWriteBuffer(), true)));
  EXPECT_EQ(0u, channel->messages_sent());

  // Blocked: queued (true), shared bytes, until 16 MiB stand in the queue.
  provider_.blocked = true;
  rtc::CopyOnWriteBuffer mebibyte(1024 * 1024);
  mebibyte.SetSize(1024 * 1024);
  // The first buffer is tried and blocked and then queued; the other fifteen go straight behind it
  // because the queue is no longer empty.
  for (int i = 0; i < 16; ++i)
    ASSERT_TRUE(channel->Send(DataBuffer(mebibyte, true))) << i;
  EXPECT_EQ(16u * 1024 * 1024, channel->buffered_amount());
  // One notification for each queued buffer.
  EXPECT_EQ(16u, observer.buffered_changes.size());
  // The queue is full: the data is lost and the channel closes, so the
  // caller is told false.
  EXPECT_FALSE(channel->Send(DataBuffer(mebibyte, true)));
  EXPECT_EQ(1, log.CountExact("Can't buffer any more data for the data channel."));
  // Not closed yet, since sixteen accepted buffers are still to be sent.
  EXPECT_EQ(DataChannelInterface::kClosing, channel->state());
  // Closing waits for the queue; draining it closes.
  provider_.Unblock();
  EXPECT_EQ(0u, channel->buffered_amount());
  // The sixteen queued buffers; the refused one is never sent or counted.
  EXPECT_EQ(16u, channel->messages_sent());
  EXPECT_EQ(DataChannelInterface::kClosed, channel->state());
  EXPECT_EQ((std::vector<std::string>{"closing", "closed"}), observer.states);
  // The drain is reported once, with the full 16 MiB that stood in the queue before it.
  EXPECT_EQ(16u * 1024 * 1024, observer.buffered_changes.back());

  // A hard failure closes at once, uncounted.
  auto second = Create(SctpConfig(2, InternalDataChannelInit::ROLE_NONE));
  Flush();
  // Fails one send only. As nothing is queued on this channel, it passes through kClosing to
  // kClosed within the Send call.
  provider_.results = {cricket::SDR_ERROR};
  EXPECT_FALSE(second->Send(DataBuffer("lost")));
  EXPECT_EQ(1, log.CountExact(
                   "Closing the DataChannel due to a failure to send data, send_result = 1"));
  EXPECT_EQ(DataChannelInterface::kClosed, second->state());
  EXPECT_EQ(0u, second->messages_sent());
  channel->UnregisterObserver();
}

// Both kinds discard their received data on overflow, but only the SCTP channel closes.
TEST_F(DataChannelTest, ReceiveQueueCapClosesSctpButKeepsRtp) {
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  provider_.ready = false;
  auto channel = Create(SctpConfig(1, InternalDataChannelInit::ROLE_NONE));
  const std::string mebibyte(1024 * 1024, 'm');
  // Sixteen buffers of 1 MiB reach the limit exactly, which is still accepted; the single byte
  // after them exceeds it.
  for (int i = 0; i < 16; ++i)
    provider_.Receive(1, cricket::DMT_BINARY, mebibyte);
  EXPECT_EQ(0, log.CountExact("Queued received data exceeds the max buffer size."));
  provider_.Receive(1, cricket::DMT_BINARY, "x");
  EXPECT_EQ(1, log.CountExact("Queued received data exceeds the max buffer size."));
  EXPECT_EQ(DataChannelInterface::kClosed, channel->state());
  RecordingObserver observer(channel.get());
  channel->RegisterObserver(&observer);
  // Overflow also dropped what had been queued before, so a late observer gets nothing.
  EXPECT_TRUE(observer.messages.empty());
  channel->UnregisterObserver();

  auto rtp = DataChannel::Create(&provider_, cricket::DCT_RTP, "rtp",
                                 InternalDataChannelInit());
  // Both SSRCs are needed before the channel connects to the provider's signals and can receive at
  // all.
  rtp->SetReceiveSsrc(9);
  rtp->SetSendSsrc(8);
  for (int i = 0; i < 17; ++i)
    provider_.Receive(9, cricket::DMT_BINARY, mebibyte);
  // One error from the SCTP channel above and one from the seventeenth buffer here. The closed
  // SCTP channel is disconnected and adds none.
  EXPECT_EQ(2, log.CountExact("Queued received data exceeds the max buffer size."));
  EXPECT_EQ(DataChannelInterface::kConnecting, rtp->state());
}

// The block hits the OPEN message itself. It must be kept, and the channel may not open until it
// has gone out.
TEST_F(DataChannelTest, BlockedControlMessageIsSentAgainWhenReady) {
  provider_.results = {cricket::SDR_BLOCK};
  auto channel = Create(SctpConfig(4, InternalDataChannelInit::ROLE_OPENER));
  Flush();
  EXPECT_TRUE(provider_.sent.empty());
  EXPECT_EQ(DataChannelInterface::kConnecting, channel->state());
  // The queued OPEN is sent first and moves the handshake on, so the state update that follows
  // opens the channel without writing a second OPEN.
  provider_.SignalReady(true);
  ASSERT_EQ(1u, provider_.sent.size());
  EXPECT_EQ(cricket::DMT_CONTROL, provider_.sent[0].params.type);
  EXPECT_EQ(DataChannelInterface::kOpen, channel->state());

  // Closing removes the stream and disconnects.
  provider_.events.clear();
  // The peer closes stream 4. Nothing waits to be sent, so the channel closes within the signal.
  provider_.SignalStreamClosed(4);
  EXPECT_EQ(DataChannelInterface::kClosed, channel->state());
  EXPECT_EQ((std::vector<std::string>{"disconnect", "remove 4"}), provider_.events);
}

// A channel the provider never accepted sends no OPEN, even when told that the transport is ready,
// and it has no connection to undo when closed.
TEST_F(DataChannelTest, UnconnectableChannelClosesAtOnce) {
  provider_.connectable = false;
  auto channel = Create(SctpConfig(1, InternalDataChannelInit::ROLE_OPENER));
  Flush();
  EXPECT_EQ(DataChannelInterface::kConnecting, channel->state());
  // Counts SignalClosed, which must fire once.
  struct Closed : sigslot::has_slots<> {
    void On(DataChannel*) { ++count; }
    int count = 0;
  } closed;
  channel->SignalClosed.connect(&closed, &Closed::On);
  channel->Close();
  EXPECT_EQ(DataChannelInterface::kClosed, channel->state());
  EXPECT_EQ(1, closed.count);
  // No "disconnect" or "remove 1" follows, because both depend on a connection having been made.
  EXPECT_EQ((std::vector<std::string>{"connect", "add 1"}), provider_.events);
  EXPECT_FALSE(channel->Send(DataBuffer("late")));
}

// An RTP channel has no handshake; it connects once both SSRCs are known and opens when the
// provider signals readiness.
TEST_F(DataChannelTest, RtpChannelWaitsForBothSsrcs) {
  auto channel = DataChannel::Create(&provider_, cricket::DCT_RTP, "rtp",
                                     InternalDataChannelInit());
  ASSERT_TRUE(channel);
  // False for RTP whatever the retransmission limits, which are unset here.
  EXPECT_FALSE(channel->reliable());
  channel->SetSendSsrc(8);
  EXPECT_TRUE(provider_.events.empty());
  channel->SetReceiveSsrc(9);
  EXPECT_EQ(std::vector<std::string>{"connect"}, provider_.events);
  EXPECT_EQ(DataChannelInterface::kConnecting, channel->state());
  // Needed because Init posts a ready message for SCTP channels only.
  provider_.SignalReady(true);
  EXPECT_EQ(DataChannelInterface::kOpen, channel->state());
  ASSERT_TRUE(channel->Send(DataBuffer("rtp")));
  EXPECT_EQ(8u, provider_.sent.back().params.ssrc);
  provider_.results = {cricket::SDR_BLOCK};
  // Unlike on an SCTP channel, the blocked data is not queued, so the caller hears false although
  // the channel stays open.
  EXPECT_FALSE(channel->Send(DataBuffer("blocked")));
  EXPECT_EQ(DataChannelInterface::kOpen, channel->state());
  // Closing drops the send SSRC; the peer's request drops the receive one.
  channel->Close();
  EXPECT_EQ(DataChannelInterface::kClosing, channel->state());
  channel->RemotePeerRequestClose();
  EXPECT_EQ(DataChannelInterface::kClosed, channel->state());
}

// Runs each setting through Create and expects either a channel or exactly one error, with the
// provider left untouched in the second case.
TEST_F(DataChannelTest, SettingsTheKindDoesNotAllowAreRefused) {
  struct Case {
    const char* name;
    cricket::DataChannelKind kind;
    std::string label;
    // Changes one thing in otherwise default settings, so a refusal can be traced to it.
    std::function<void(InternalDataChannelInit*)> change;
    const char* error;  // null: accepted
  };
  // One byte over the longest length allowed. The last case cuts one byte off again and must be
  // accepted.
  const std::string too_long(kMaxOpenMessageStringLength + 1, 'l');
  const Case cases[] = {
      {"rtp reliable", cricket::DCT_RTP, "c", [](auto* c) { c->reliable = true; },
       "Failed to initialize the RTP data channel due to invalid DataChannelInit."},
      {"rtp id", cricket::DCT_RTP, "c", [](auto* c) { c->id = 1; },
       "Failed to initialize the RTP data channel due to invalid DataChannelInit."},
      {"sctp id", cricket::DCT_SCTP, "c", [](auto* c) { c->id = -2; },
       "Failed to initialize the SCTP data channel due to invalid DataChannelInit."},
      {"sctp both limits", cricket::DCT_SCTP, "c",
       [](auto* c) {
         c->maxRetransmits = 1;
         c->maxRetransmitTime = 1;
       },
       "maxRetransmits and maxRetransmitTime should not be both set."},
      {"sctp long label", cricket::DCT_SCTP, too_long, [](auto*) {},
       "Failed to initialize the SCTP data channel due to a label or protocol "
       "longer than 65535 bytes."},
      {"sctp long protocol", cricket::DCT_SCTP, "c",
       [&too_long](auto* c) { c->protocol = too_long; },
       "Failed to initialize the SCTP data channel due to a label or protocol "
       "longer than 65535 bytes."},
      {"sctp longest label", cricket::DCT_SCTP, too_long.substr(1), [](auto*) {},
       nullptr},
  };
  for (const Case& c : cases) {
    // A new sink for each case, so that errors of earlier cases are not counted.
    kiv_test::CapturingLogSink log(rtc::LS_ERROR);
    provider_.events.clear();
    InternalDataChannelInit config;
    c.change(&config);
    auto channel = DataChannel::Create(&provider_, c.kind, c.label, config);
    EXPECT_EQ(c.error == nullptr, channel != nullptr) << c.name;
    if (c.error) {
      EXPECT_EQ(1, log.CountExact(c.error)) << c.name;
      EXPECT_TRUE(provider_.events.empty()) << c.name;
    }
  }
  // Unset limits read 65535.
  auto channel = Create(SctpConfig(1, InternalDataChannelInit::ROLE_NONE));
  // An unset limit is stored as -1, which the cast to uint16_t turns into 65535. The channel still
  // counts as reliable, since that check reads the stored value.
  EXPECT_EQ(65535, channel->maxRetransmitTime());
  EXPECT_EQ(65535, channel->maxRetransmits());
  EXPECT_TRUE(channel->reliable());
  Flush();
}

TEST(DataStateStringTest, NamesTheFourStatesAndStopsOnAnyOther) {
  EXPECT_STREQ("connecting", DataChannelInterface::DataStateString(DataChannelInterface::kConnecting));
  EXPECT_STREQ("open", DataChannelInterface::DataStateString(DataChannelInterface::kOpen));
  EXPECT_STREQ("closing", DataChannelInterface::DataStateString(DataChannelInterface::kClosing));
  EXPECT_STREQ("closed", DataChannelInterface::DataStateString(DataChannelInterface::kClosed));
  // The value 4 lies just past the last state. The death test expects the process to end with this
  // message.
  EXPECT_DEATH(DataChannelInterface::DataStateString(static_cast<DataChannelInterface::DataState>(4)),
               "Unknown DataChannel state: 4");
}

// Checks that allocation skips reserved ids, that the ends of the range hold, and that running out
// on one side does not affect the other.
TEST(SctpSidAllocatorTest, EvenIdsForTheClientOddForTheServer) {
  SctpSidAllocator allocator;
  int sid = -1;
  ASSERT_TRUE(allocator.ReserveSid(0));
  ASSERT_TRUE(allocator.ReserveSid(2));
  ASSERT_TRUE(allocator.AllocateSid(rtc::SSL_CLIENT, &sid));
  // 0 and 2 are reserved, so the next even id is 4.
  EXPECT_EQ(4, sid);
  ASSERT_TRUE(allocator.AllocateSid(rtc::SSL_SERVER, &sid));
  EXPECT_EQ(1, sid);
  // 1 was just allocated to the server, and allocated ids cannot be reserved either.
  EXPECT_FALSE(allocator.ReserveSid(1));
  EXPECT_FALSE(allocator.ReserveSid(1024));
  EXPECT_FALSE(allocator.ReserveSid(-1));
  EXPECT_TRUE(allocator.ReserveSid(1023));
  // The lowest free id is chosen again, so the client gets 2 back rather than going on to 6.
  allocator.ReleaseSid(2);
  ASSERT_TRUE(allocator.AllocateSid(rtc::SSL_CLIENT, &sid));
  EXPECT_EQ(2, sid);

  SctpSidAllocator full;
  // Takes the 512 even ids, the last being 1022. The client's next step would be 1024, beyond the
  // range, while the odd ids are still free.
  for (int even = 0; even <= 1022; even += 2)
    ASSERT_TRUE(full.ReserveSid(even));
  EXPECT_FALSE(full.AllocateSid(rtc::SSL_CLIENT, &sid));
  ASSERT_TRUE(full.AllocateSid(rtc::SSL_SERVER, &sid));
  EXPECT_EQ(1, sid);
}

}  // namespace
}  // namespace webrtc
