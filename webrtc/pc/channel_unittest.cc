// BaseChannel, seen through a VoiceChannel over scripted transports and a
// scripted media channel on three real threads.

#include "webrtc/pc/channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "test/support/capturing_log_sink.h"
#include "test/support/recorded_trace_events.h"
#include "webrtc/pc/channeltestutil.h"
#include "webrtc/pc/dtlssrtpkeys.h"
#include "webrtc/pc/voicechannel.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace cricket {
namespace {

// The two values differ so that an expected SSRC also tells the direction: tests send with the
// first and inject packets with the second, which NegotiateSdes announces as the peer's stream.
const uint32_t kLocalSsrc = 1111;
const uint32_t kRemoteSsrc = 2222;

// The initializer is called for its side effect during static initialization, so the hooks are in
// place before a test body records trace spans.
const bool kChannelTraceHooks = kiv_test::InstallTraceRecordingHooks();

// Records the notices a channel delivers and the thread they came on.
class NoticeRecorder : public sigslot::has_slots<> {
 public:
  // Connects the handlers to the channel. CreateChannel calls this before Init_w, so a notice
  // raised while the transports are being bound is recorded too.
  void Listen(BaseChannel* channel) {
    channel->SignalFirstPacketSent.connect(this, &NoticeRecorder::OnSent);
    channel->SignalFirstPacketReceived.connect(this,
                                               &NoticeRecorder::OnReceived);
    channel->SignalSrtpAuthenticationCheckFailed.connect(
        this, &NoticeRecorder::OnAuthFailed);
    channel->SignalRtcpMuxFullyActive.connect(this, &NoticeRecorder::OnMux);
    channel->SignalSentPacket.connect(this, &NoticeRecorder::OnSentPacket);
  }
  void OnSent(BaseChannel*, uint32_t ssrc) { Add("sent", ssrc); }
  void OnReceived(BaseChannel*, uint32_t ssrc) { Add("received", ssrc); }
  void OnAuthFailed(BaseChannel*, uint32_t ssrc) { Add("auth", ssrc); }
  // The transport name becomes part of the kind, so a test counts these as "mux audio", not "mux".
  void OnMux(const std::string& name) { Add("mux " + name, 0); }
  void OnSentPacket(const rtc::SentPacket& packet) {
    // The packet id is stored in the ssrc field. A packet sent with packet_id 7 is therefore
    // checked as notice.ssrc == 7.
    Add("sentpacket", packet.packet_id);
  }

  struct Notice {
    std::string kind;
    uint32_t ssrc;
    rtc::Thread* thread;
  };
  // Returns a copy taken under the lock, so a caller can walk the list while other threads go on
  // adding to it.
  std::vector<Notice> notices() {
    rtc::MutexLock lock(&mutex_);
    return notices_;
  }
  int Count(const std::string& kind) {
    int n = 0;
    // Matches the whole kind, not a prefix. The lock is held only while notices() copies, so
    // counting does not hold up a thread that is delivering a notice.
    for (const Notice& notice : notices())
      n += notice.kind == kind;
    return n;
  }

 private:
  // Runs on whichever thread emitted the signal, which is why Thread::Current() names the
  // delivering thread and why the list needs the mutex.
  void Add(const std::string& kind, uint32_t ssrc) {
    rtc::MutexLock lock(&mutex_);
    notices_.push_back({kind, ssrc, rtc::Thread::Current()});
  }
  rtc::Mutex mutex_;
  std::vector<Notice> notices_;
};

// Holds one channel at a time, created and destroyed on the worker thread while the test body runs
// on a thread of its own. Transport and channel state is read through OnNetwork. Work that is
// posted rather than invoked has to be flushed with threads_.FlushAll() before its result is
// checked.
class ChannelTest : public testing::Test {
 protected:
  // The channel goes here, while the threads, transports and recorder still exist. Left to member
  // destruction, it would be destroyed on the test's thread instead of the worker. After an
  // explicit DestroyChannel this only resets an empty pointer.
  ~ChannelTest() override { DestroyChannel(); }

  // A voice channel over rtp_ and, unless |mux_required|, rtcp_.
  void CreateChannel(bool mux_required, bool srtp_required) {
    threads_.worker->Invoke<void>(RTC_FROM_HERE, [&] {
      auto media = std::make_unique<FakeVoiceMediaChannel>();
      // The raw pointer is taken before ownership moves into the channel. It is valid only until
      // that channel is destroyed, and the next CreateChannel replaces it.
      media_ = media.get();
      channel_ = std::make_unique<VoiceChannel>(
          threads_.worker.get(), threads_.network.get(),
          threads_.signaling.get(), std::move(media), "audio", mux_required,
          srtp_required);
      notices_.Listen(channel_.get());
      // The same fakes fill both pairs of transport arguments. When mux is required there is no
      // RTCP transport, so both RTCP arguments are null.
      channel_->Init_w(&rtp_, mux_required ? nullptr : &rtcp_, &rtp_,
                       mux_required ? nullptr : &rtcp_);
    });
  }
  void DestroyChannel() {
    threads_.worker->Invoke<void>(RTC_FROM_HERE, [&] { channel_.reset(); });
  }
  template <class F>
  auto OnNetwork(F&& f) {
    // Blocks until f has run on the network thread, so lambdas may capture the caller's locals by
    // reference. The return type follows f, which lets the same helper serve both void steps and
    // getters.
    return threads_.network->Invoke<decltype(f())>(RTC_FROM_HERE, f);
  }
  void SetWritable(FakeDtlsTransport* transport, bool writable) {
    OnNetwork([&] { transport->SetWritable(writable); });
  }
  // SDES offer from us, answer from the peer with mux.
  void NegotiateSdes(uint8_t local_seed = 1, uint8_t remote_seed = 2) {
    // The seeds give each direction its own key. A test that plays the peer has to use the same
    // two seeds from the opposite side, as the replay test does with 1 and 2.
    auto local = TestAudioContent({TestCrypto(1, local_seed)},
                                  {TestStream("local", kLocalSsrc)});
    auto remote = TestAudioContent({TestCrypto(1, remote_seed)},
                                   {TestStream("remote", kRemoteSsrc)});
    std::string error;
    // A failed ASSERT returns from this helper only. The calling test carries on, without
    // negotiated keys.
    ASSERT_TRUE(channel_->SetLocalContent(local.get(), CA_OFFER, &error))
        << error;
    ASSERT_TRUE(channel_->SetRemoteContent(remote.get(), CA_ANSWER, &error))
        << error;
  }
  // Takes the packet by value because the send functions get a pointer and may consume the buffer;
  // the caller's copy stays usable. Since the call is made on the network thread itself, the
  // result and the transport's sent list can be checked without a flush.
  bool SendOnNetwork(bool rtcp, rtc::CopyOnWriteBuffer packet) {
    return OnNetwork([&] {
      return rtcp ? channel_->SendRtcp(&packet, rtc::PacketOptions())
                  : channel_->SendPacket(&packet, rtc::PacketOptions());
    });
  }
  bool Writable() { return OnNetwork([&] { return channel_->writable(); }); }
  bool SrtpActive() { return OnNetwork([&] { return channel_->srtp_active(); }); }
  size_t SentCount(FakeDtlsTransport* transport) {
    return OnNetwork([&] { return transport->sent().size(); });
  }

  // Members are destroyed in reverse order, so the threads, declared first, outlive the
  // transports, the recorder and the channel.
  ChannelThreads threads_;
  FakeDtlsTransport rtp_{"audio", 1};
  FakeDtlsTransport rtcp_{"audio", 2};
  NoticeRecorder notices_;
  FakeVoiceMediaChannel* media_ = nullptr;
  std::unique_ptr<VoiceChannel> channel_;
};

TEST_F(ChannelTest, EachStepRunsOnItsThread) {
  CreateChannel(true, true);
  NegotiateSdes();
  channel_->Enable(true);
  SetWritable(&rtp_, true);
  // The state update that follows the writable moment is posted to the worker, so the media
  // channel's calls are complete only after this flush.
  threads_.FlushAll();

  // Every call on the media channel ran on the worker thread.
  ASSERT_FALSE(media_->calls().empty());
  for (const MediaChannelCall& call : media_->calls())
    EXPECT_EQ(threads_.worker.get(), call.thread) << call.name;
  // Sending is on after the last update because all the conditions have been met by then: content
  // set on both sides, channel enabled, transport writable.
  EXPECT_EQ("1", media_->LastArgs("SetSend"));
  EXPECT_EQ("set", media_->CallsNamed("SetInterface").front().args);

  // A packet sent from this thread is protected on the network thread.
  rtc::CopyOnWriteBuffer packet = RtpBuffer(1, kLocalSsrc, 100);
  // The call comes from the test's thread, so true means that the packet was queued for the
  // network thread. The flush that follows is needed before the transport is looked at.
  EXPECT_TRUE(media_->SendRtp(&packet));
  threads_.FlushAll();
  ASSERT_EQ(1u, SentCount(&rtp_));
  // The plain packet has a 12-byte header and 100 bytes of payload, 112 in all. SRTP appends a
  // 10-byte authentication tag, which gives 122.
  EXPECT_EQ(112u + 10u, OnNetwork([&] { return rtp_.sent()[0].bytes.size(); }));
  // The keys came from SDES and the transport has no DTLS, so the packet carries no bypass flag.
  // The DTLS test further down expects PF_SRTP_BYPASS instead.
  EXPECT_EQ(0, OnNetwork([&] { return rtp_.sent()[0].flags; }));
  // Only a packet with a transport-wide number is noticed on the worker.
  rtc::PacketOptions numbered;
  numbered.packet_id = 7;
  rtc::CopyOnWriteBuffer second = RtpBuffer(2, kLocalSsrc, 100);
  EXPECT_TRUE(media_->SendRtp(&second, numbered));
  threads_.FlushAll();
  ASSERT_EQ(2u, SentCount(&rtp_));

  // Notices: first sent on the signalling thread, sent packet on the worker.
  std::vector<NoticeRecorder::Notice> notices = notices_.notices();
  // The loop would pass without checking anything if no such notice had arrived; this flag rules
  // that out.
  bool saw_sent = false;
  for (const auto& notice : notices) {
    if (notice.kind == "sent") {
      saw_sent = true;
      EXPECT_EQ(kLocalSsrc, notice.ssrc);
      EXPECT_EQ(threads_.signaling.get(), notice.thread);
    }
    if (notice.kind == "sentpacket") {
      EXPECT_EQ(7u, notice.ssrc);
      EXPECT_EQ(threads_.worker.get(), notice.thread);
    }
  }
  EXPECT_TRUE(saw_sent);
  // Two packets were sent but only the one with packet_id 7 may be reported, so a count of 1
  // covers both the numbered and the unnumbered case.
  EXPECT_EQ(1, notices_.Count("sentpacket"));
}

TEST_F(ChannelTest, StalledWorkerDoesNotStopPackets) {
  CreateChannel(true, false);
  SetWritable(&rtp_, true);
  threads_.FlushAll();
  rtc::Event release(false, false);
  // The task refers to the local event, so the test has to release the worker and flush it before
  // returning.
  threads_.worker->PostTask(RTC_FROM_HERE, [&] { release.Wait(10000); });
  // Both ways while the worker sleeps: the network thread never waits.
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(SendOnNetwork(false, RtpBuffer(i, kLocalSsrc, 20)));
    rtc::CopyOnWriteBuffer in = RtpBuffer(i, 0, 20);
    OnNetwork([&] {
      rtp_.InjectPacket(reinterpret_cast<const char*>(in.cdata()), in.size());
    });
  }
  EXPECT_EQ(5u, SentCount(&rtp_));
  // At this point the list would be empty even for accepted packets, because the worker is still
  // held. The same check after the flush is the one that shows the filter at work.
  EXPECT_TRUE(media_->rtp_packets().empty());
  release.Set();
  threads_.FlushAll();
  // SSRC 0 is not announced: the bundle filter keeps them out.
  EXPECT_TRUE(media_->rtp_packets().empty());
}

TEST_F(ChannelTest, WritableWhenEveryBoundTransportIs) {
  // The four rows cover each combination of two transports without required mux. For example, RTP
  // writable with RTCP not writable leaves the channel not writable.
  struct Case {
    bool rtp_writable;
    bool rtcp_writable;
    bool expected;
  } cases[] = {{false, false, false},
               {true, false, false},
               {false, true, false},
               {true, true, true}};
  for (const Case& c : cases) {
    CreateChannel(false, false);
    SetWritable(&rtp_, c.rtp_writable);
    SetWritable(&rtcp_, c.rtcp_writable);
    EXPECT_EQ(c.expected, Writable()) << c.rtp_writable << c.rtcp_writable;
    // The channel is destroyed before the transports are reset, so it does not see them become
    // unwritable, and the next row starts with both of them off.
    DestroyChannel();
    SetWritable(&rtp_, false);
    SetWritable(&rtcp_, false);
  }
  // Mux required: the RTP transport alone decides.
  CreateChannel(true, false);
  SetWritable(&rtp_, true);
  EXPECT_TRUE(Writable());
}

TEST_F(ChannelTest, FirstWritableMomentIsLoggedOnce) {
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  CreateChannel(true, false);
  SetWritable(&rtp_, true);
  SetWritable(&rtp_, false);
  SetWritable(&rtp_, true);
  EXPECT_EQ(1, log.Count("Channel writable (audio) for the first time"));
  // The first-time line contains this shorter text as well, so the two writable moments give 2
  // here and 1 in the check above.
  EXPECT_EQ(2, log.Count("Channel writable (audio)"));
  EXPECT_EQ(1, log.Count("Channel not writable (audio)"));
}

std::vector<uint8_t> Material(size_t length, uint8_t first = 1) {
  // Fills the buffer with consecutive byte values from |first|, wrapping at 256. Material(60, 7)
  // holds 7 to 66, so it differs at every position from Material(60), which holds 1 to 60.
  std::vector<uint8_t> material(length);
  for (size_t i = 0; i < length; ++i)
    material[i] = static_cast<uint8_t>(first + i);
  return material;
}

TEST_F(ChannelTest, RebindingDtlsActiveChannelRekeysAtNextWritableMoment) {
  // This suite needs a 16-byte key and a 14-byte salt for each of the two sides: 2 * (16 + 14) =
  // 60 bytes of exported material.
  rtp_.SetDtls(rtc::kSrtpAes128CmSha1_80, rtc::SSL_CLIENT, Material(60));
  rtp_.SetDtlsState(DTLS_TRANSPORT_CONNECTED);
  CreateChannel(true, true);
  SetWritable(&rtp_, true);
  EXPECT_TRUE(SrtpActive());
  EXPECT_TRUE(OnNetwork([&] { return channel_->dtls_keyed(); }));

  FakeDtlsTransport other("audio", 1);
  other.SetDtls(rtc::kSrtpAes128CmSha1_80, rtc::SSL_CLIENT, Material(60, 7));
  other.SetDtlsState(DTLS_TRANSPORT_CONNECTED);
  // The new transport is connected but not yet writable. Rebinding therefore drops both
  // writability and the old SRTP keys, and the channel is keyed again once the transport becomes
  // writable.
  channel_->SetTransports(&other, nullptr);
  EXPECT_FALSE(Writable());
  EXPECT_FALSE(SrtpActive());
  SetWritable(&other, true);
  EXPECT_TRUE(Writable());
  EXPECT_TRUE(SrtpActive());
  // One export on the new transport shows that fresh keys were taken from its own DTLS session,
  // and taken once.
  ASSERT_EQ(1u, other.exports().size());
  EXPECT_EQ("EXTRACTOR-dtls_srtp", other.exports()[0].first);

  // With DTLS on, keyed sends bypass DTLS.
  EXPECT_TRUE(SendOnNetwork(false, RtpBuffer(1, kLocalSsrc, 50)));
  EXPECT_EQ(rtc::PF_SRTP_BYPASS,
            OnNetwork([&] { return other.sent().back().flags; }));
  // A DTLS state other than connected resets SRTP.
  OnNetwork([&] { other.SetDtlsState(DTLS_TRANSPORT_CLOSED); });
  EXPECT_FALSE(SrtpActive());
  // |other| is a local that the channel is bound to. The channel has to go before it, and the
  // fixture's destructor would run too late for that.
  DestroyChannel();
}

TEST_F(ChannelTest, OverheadFollowsTheSelectedPair) {
  // The expected values add up the headers: IPv4 20 or IPv6 40, UDP 8 or TCP 20, and 10 for the
  // SRTP tag. So IPv4 over UDP gives 20 + 8 = 28, and IPv6 over TCP with SRTP gives 40 + 20 + 10 =
  // 70.
  struct Case {
    const char* address;
    const char* protocol;
    bool srtp;
    const char* expected;
  } cases[] = {{"1.2.3.4", "udp", false, "28"},
               {"1.2.3.4", "tcp", false, "40"},
               {"::1", "udp", false, "48"},
               {"::1", "tcp", true, "70"}};
  for (const Case& c : cases) {
    CreateChannel(true, false);
    // SRTP is optional for this channel, so negotiating the keys is what switches it on, and with
    // it the 10 extra bytes.
    if (c.srtp)
      NegotiateSdes();
    Candidate local;
    local.set_address(rtc::SocketAddress(c.address, 1000));
    local.set_protocol(c.protocol);
    local.set_network_id(3);
    Candidate remote;
    remote.set_network_id(4);
    FakeCandidatePair pair(local, remote);
    // Clears what creation and negotiation recorded, so that LastArgs can only come from the pair
    // selected below.
    media_->ClearCalls();
    OnNetwork([&] { rtp_.fake_ice_transport()->SelectPair(&pair, 17, true); });
    threads_.FlushAll();
    EXPECT_EQ(c.expected, media_->LastArgs("OnTransportOverheadChanged"))
        << c.address << " " << c.protocol;
    EXPECT_EQ("audio connected=1 local=3 remote=4 last=17",
              media_->LastArgs("OnNetworkRouteChanged"));

    // A lost pair: disconnected, ids 0, no packet, no overhead.
    media_->ClearCalls();
    // The 5 passed here must not show up in the route: without a pair the last packet id is
    // reported as -1.
    OnNetwork([&] { rtp_.fake_ice_transport()->SelectPair(nullptr, 5, true); });
    threads_.FlushAll();
    EXPECT_EQ("audio connected=0 local=0 remote=0 last=-1",
              media_->LastArgs("OnNetworkRouteChanged"));
    EXPECT_TRUE(media_->CallsNamed("OnTransportOverheadChanged").empty());
    DestroyChannel();
  }
}

TEST_F(ChannelTest, SocketOptionsAreRememberedAndReplayedInOrder) {
  threads_.worker->Invoke<void>(RTC_FROM_HERE, [&] {
    auto media = std::make_unique<FakeVoiceMediaChannel>();
    media_ = media.get();
    // Built by hand because CreateChannel would call Init_w at once, and this test needs a channel
    // that has no transports yet.
    channel_ = std::make_unique<VoiceChannel>(
        threads_.worker.get(), threads_.network.get(),
        threads_.signaling.get(), std::move(media), "audio", false, false);
  });
  using Opt = rtc::Socket::Option;
  // Without a transport the call returns -1, yet the option is kept and replayed when Init_w binds
  // one. The return value tells only that it was not applied now.
  EXPECT_EQ(-1, channel_->SetOption(BaseChannel::ST_RTP, Opt::OPT_RCVBUF, 1));
  EXPECT_EQ(-1, channel_->SetOption(BaseChannel::ST_RTP, Opt::OPT_SNDBUF, 2));
  EXPECT_EQ(-1, channel_->SetOption(BaseChannel::ST_RTCP, Opt::OPT_DSCP, 3));
  // The value 2 is neither ST_RTP nor ST_RTCP. The option is refused and, as the lists below show,
  // is not kept for either transport.
  EXPECT_EQ(-1, channel_->SetOption(
                    static_cast<BaseChannel::SocketType>(2), Opt::OPT_NODELAY, 4));
  threads_.worker->Invoke<void>(RTC_FROM_HERE, [&] {
    channel_->Init_w(&rtp_, &rtcp_, &rtp_, &rtcp_);
  });
  // With a transport bound the option goes straight through and returns 0. It comes after the
  // replayed ones, so OPT_RCVBUF appears twice, first with 1 and then with 5.
  EXPECT_EQ(0, channel_->SetOption(BaseChannel::ST_RTP, Opt::OPT_RCVBUF, 5));
  OnNetwork([&] {
    using Pair = std::pair<Opt, int>;
    EXPECT_EQ((std::vector<Pair>{{Opt::OPT_RCVBUF, 1},
                                 {Opt::OPT_SNDBUF, 2},
                                 {Opt::OPT_RCVBUF, 5}}),
              rtp_.options());
    EXPECT_EQ((std::vector<Pair>{{Opt::OPT_DSCP, 3}}), rtcp_.options());
  });
}

TEST_F(ChannelTest, DeinitSendsPendingRtcpAndDropsPendingRtp) {
  // Worker and network on one thread: Deinit then runs inside a task that
  // the two sends are queued behind.
  rtc::Thread* thread = threads_.network.get();
  // These locals stand in for the fixture's media_ and channel_, because this channel has to live
  // on a different worker thread. The fixture's own pointer stays empty.
  FakeVoiceMediaChannel* media = nullptr;
  std::unique_ptr<VoiceChannel> channel;
  thread->Invoke<void>(RTC_FROM_HERE, [&] {
    auto owned = std::make_unique<FakeVoiceMediaChannel>();
    media = owned.get();
    channel = std::make_unique<VoiceChannel>(thread, thread,
                                             threads_.signaling.get(),
                                             std::move(owned), "audio", false,
                                             false);
    channel->Init_w(&rtp_, &rtcp_, &rtp_, &rtcp_);
    rtp_.SetWritable(true);
    rtcp_.SetWritable(true);
  });
  rtc::Event queued(false, false);
  rtc::Event deinit_done(false, false);
  thread->PostTask(RTC_FROM_HERE, [&] {
    // Holds the thread until both sends are queued. Without the wait, they could run before Deinit
    // and there would be nothing pending to sort out.
    EXPECT_TRUE(queued.Wait(10000));
    channel->Deinit();
    deinit_done.Set();
  });
  rtc::CopyOnWriteBuffer rtp = RtpBuffer(1, kLocalSsrc, 30);
  rtc::CopyOnWriteBuffer rtcp = RtcpBuffer(kLocalSsrc);
  // Both calls return true because the packets were queued, which promises nothing about delivery:
  // the RTP one is dropped by Deinit.
  EXPECT_TRUE(media->SendRtp(&rtp));
  EXPECT_TRUE(media->SendRtcp(&rtcp));
  EXPECT_EQ(0u, rtp.size());  // moved into the message
  queued.Set();
  // Awaited, not invoked: a blocking call would be served before the task.
  ASSERT_TRUE(deinit_done.Wait(10000));
  thread->Invoke<void>(RTC_FROM_HERE, [&] {
    EXPECT_EQ(0u, rtp_.sent().size());
    EXPECT_EQ(1u, rtcp_.sent().size());
    // Reset on the thread that serves as this channel's worker. The transports are fixture members
    // and outlive it.
    channel.reset();
  });
}

// Tells when the worker is inside a send/receive state update.
class MarkingVoiceMediaChannel : public FakeVoiceMediaChannel {
 public:
  void SetPlayout(bool playout) override {
    FakeVoiceMediaChannel::SetPlayout(playout);
    // Counted before the event is set. The other way round, a waiter could wake, still read the
    // old count, and go back to waiting with the only signal already used up.
    ++playout_calls_;
    playout_set_.Set();
  }
  int playout_calls() const { return playout_calls_.load(); }
  // Whether SetPlayout was called |calls| times in all.
  bool WaitPlayoutCalls(int calls) {
    // The event resets itself and several Set calls can merge into one wake-up, so the loop trusts
    // the counter and not the number of wake-ups. The 10 seconds apply to each wait, not to the
    // whole loop.
    while (playout_calls_.load() < calls) {
      if (!playout_set_.Wait(10000))
        return false;
    }
    return true;
  }

 private:
  // Incremented on the worker and read from the test's thread, hence atomic.
  std::atomic<int> playout_calls_{0};
  rtc::Event playout_set_{false, false};
};

TEST_F(ChannelTest, DestroyServedDuringAPostedStateUpdateCompletes) {
  MarkingVoiceMediaChannel* media = nullptr;
  threads_.worker->Invoke<void>(RTC_FROM_HERE, [&] {
    auto owned = std::make_unique<MarkingVoiceMediaChannel>();
    media = owned.get();
    channel_ = std::make_unique<VoiceChannel>(
        threads_.worker.get(), threads_.network.get(),
        threads_.signaling.get(), std::move(owned), "audio", true, false);
    channel_->Init_w(&rtp_, nullptr, &rtp_, nullptr);
  });
  auto content = TestAudioContent({}, {});
  ASSERT_TRUE(channel_->SetLocalContent(content.get(), CA_OFFER, nullptr));
  ASSERT_TRUE(channel_->SetRemoteContent(content.get(), CA_ANSWER, nullptr));
  channel_->Enable(true);
  // The setup may already have caused calls, so the waits below count from here: + 1 is the posted
  // update and + 2 is the disabling done by the destructor.
  const int calls = media->playout_calls();
  // The writable moment's state update waits on the worker behind a held
  // task; then the network thread stalls and the worker goes on.
  rtc::Event release_worker(false, false);
  // Keeps the worker busy so that the update posted by the next SetWritable is still queued when
  // the network thread stalls.
  threads_.worker->PostTask(RTC_FROM_HERE,
                            [&] { release_worker.Wait(10000); });
  SetWritable(&rtp_, true);
  rtc::Event release_network(false, false);
  rtc::Event network_stalled(false, false);
  threads_.network->PostTask(RTC_FROM_HERE, [&] {
    network_stalled.Set();
    release_network.Wait(10000);
  });
  // Started, not only queued: a blocking call would be served before it.
  ASSERT_TRUE(network_stalled.Wait(10000));
  release_worker.Set();
  // The network thread is still held at this point, so reaching this count shows that the update
  // gets to SetPlayout without waiting for it.
  ASSERT_TRUE(media->WaitPlayoutCalls(calls + 1));
  // A destroy request comes as a blocking call from another thread; the
  // destructor disables the channel first (one more SetPlayout). Had the
  // update waited for the network thread, the worker would have served the
  // request inside it, and the channel's destructor would wait for the
  // update on its own stack.
  std::unique_ptr<rtc::Thread> caller = rtc::Thread::Create();
  // The destroy request needs a thread of its own. Its Invoke blocks until the channel is gone,
  // while this test still has to release the network thread.
  caller->Start();
  rtc::Event destroyed(false, false);
  caller->PostTask(RTC_FROM_HERE, [&] {
    threads_.worker->Invoke<void>(RTC_FROM_HERE, [&] { channel_.reset(); });
    destroyed.Set();
  });
  // Shows that the destructor has begun on the worker while the network thread is still held. Only
  // then is the network thread released and the destruction awaited.
  ASSERT_TRUE(media->WaitPlayoutCalls(calls + 2));
  release_network.Set();
  EXPECT_TRUE(destroyed.Wait(10000));
  // Stops the thread before the events and lambda captures that its task refers to leave scope.
  caller->Stop();
}

TEST_F(ChannelTest, FirstPacketNoticesComeBeforeAnyCheckAndAgainAfterClear) {
  CreateChannel(true, true);
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  // Not writable, no SRTP: the packets are refused, still reported once.
  EXPECT_FALSE(SendOnNetwork(false, RtpBuffer(1, kLocalSsrc, 10)));
  EXPECT_FALSE(SendOnNetwork(false, RtpBuffer(2, kLocalSsrc, 10)));
  rtc::CopyOnWriteBuffer in = RtpBuffer(1, kRemoteSsrc, 10);
  for (int i = 0; i < 2; ++i) {
    OnNetwork([&] {
      rtp_.InjectPacket(reinterpret_cast<const char*>(in.cdata()), in.size());
    });
  }
  threads_.FlushAll();
  // Two packets with the same SSRC were refused but only the first raised a notice, since the
  // tracker remembers the SSRC whether or not the packet went out.
  EXPECT_EQ(1, notices_.Count("sent"));
  EXPECT_EQ(0, notices_.Count("received"));  // not announced: filtered below

  // Forgetting the SSRC makes it new again, so the third packet raises a second notice.
  channel_->sent_packet_tracker()->Clear(kLocalSsrc);
  EXPECT_FALSE(SendOnNetwork(false, RtpBuffer(3, kLocalSsrc, 10)));
  threads_.FlushAll();
  EXPECT_EQ(2, notices_.Count("sent"));

  // A short packet counts under SSRC 0, then is dropped for its size.
  SetWritable(&rtp_, true);
  // Three bytes cannot hold the 12-byte RTP header, so no SSRC can be read. The notice falls back
  // to 0, which differs from kLocalSsrc and is therefore counted as a new SSRC.
  rtc::CopyOnWriteBuffer short_packet(reinterpret_cast<const uint8_t*>("abc"),
                                      3);
  EXPECT_FALSE(SendOnNetwork(false, short_packet));
  threads_.FlushAll();
  ASSERT_EQ(3, notices_.Count("sent"));
  EXPECT_EQ(0u, notices_.notices().back().ssrc);
  EXPECT_TRUE(log.Contains("Dropping outgoing audio RTP packet: wrong size=3"));
}

TEST_F(ChannelTest, SizeAndSrtpRefusals) {
  CreateChannel(true, true);
  SetWritable(&rtp_, true);
  kiv_test::CapturingLogSink log(rtc::LS_VERBOSE);
  // SRTP required and not active: RTP refused with a line, RTCP silently.
  EXPECT_FALSE(SendOnNetwork(false, RtpBuffer(1, kLocalSsrc, 10)));
  EXPECT_EQ(1, log.Count("Can't send outgoing RTP packet when SRTP is "
                         "inactive and crypto is required"));
  EXPECT_FALSE(SendOnNetwork(true, RtcpBuffer(kLocalSsrc)));
  // This prefix would match a line about RTCP as well. A count that is still 1 shows that the RTCP
  // refusal added none.
  EXPECT_EQ(1, log.Count("Can't send outgoing"));
  rtc::CopyOnWriteBuffer in = RtcpBuffer(kRemoteSsrc);
  OnNetwork([&] {
    rtp_.InjectPacket(reinterpret_cast<const char*>(in.cdata()), in.size());
  });
  EXPECT_TRUE(log.Contains("Can't process incoming RTCP packet when SRTP is "
                           "inactive and crypto is required"));

  NegotiateSdes();
  // Sizes are those before protection. RTP is accepted from 12 to 2048 bytes. RTCP has a lower
  // upper limit: 1472 passes and 1473 is refused, although the same size would be fine for RTP.
  struct Case {
    bool rtcp;
    size_t size;
    bool expected;
  } cases[] = {{false, 11, false},  {false, 12, true},  {false, 2048, true},
               {false, 2049, false}, {true, 3, false},  {true, 8, true},
               {true, 1472, true},  {true, 1473, false}, {true, 2048, false}};
  for (const Case& c : cases) {
    // Each packet starts out with a valid header and is then set to the size under test. An RTCP
    // packet for size 3 is built with 28 bytes and cut to 3; an RTP packet is built with 13 and
    // cut or grown.
    rtc::CopyOnWriteBuffer packet =
        c.rtcp ? RtcpBuffer(kLocalSsrc, std::max<size_t>(c.size, 28))
               : RtpBuffer(1, kLocalSsrc, 1);
    packet.SetSize(c.size);
    // Comparing with the count before the send shows that a refused packet left nothing on the
    // transport, and that an accepted one left exactly one.
    const size_t before = SentCount(&rtp_);
    EXPECT_EQ(c.expected, SendOnNetwork(c.rtcp, packet))
        << c.rtcp << " " << c.size;
    EXPECT_EQ(before + (c.expected ? 1 : 0), SentCount(&rtp_));
  }
  EXPECT_TRUE(log.Contains(
      "BaseChannel::SendPacket invalid length 1473 of RTCP packet"));
}

TEST_F(ChannelTest, ReplayedPacketIsDroppedAndAuthFailuresSummarised) {
  // Time moves only when the test advances it, so the many failures below fall into one summary
  // interval however slowly the test runs.
  rtc::ScopedFakeClock clock;
  clock.AdvanceTimeMillis(1000);
  CreateChannel(true, true);
  NegotiateSdes(1, 2);
  SetWritable(&rtp_, true);

  // The peer: it heard our offer (key 1) and sends with its answer's key 2.
  SrtpFilter peer;
  ASSERT_TRUE(peer.SetOffer({TestCrypto(1, 1)}, CS_REMOTE));
  ASSERT_TRUE(peer.SetAnswer({TestCrypto(1, 2)}, CS_LOCAL));
  TestPacket good = MakeRtpPacket(7, kRemoteSsrc, 40);
  int length = 0;
  // Protects the packet in place, so the buffer needs room beyond good.length for the tag.
  // |length| receives the protected size.
  ASSERT_TRUE(peer.ProtectRtp(good.data(), good.length, good.capacity(),
                              &length));
  const std::string protected_packet(reinterpret_cast<char*>(good.data()),
                                     length);
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  // The second copy has a sequence number that was already accepted, so SRTP's replay check drops
  // it. One packet is delivered, and one failure is counted towards the summary.
  for (int i = 0; i < 2; ++i) {
    OnNetwork([&] {
      rtp_.InjectPacket(protected_packet.data(), protected_packet.size());
    });
  }
  threads_.FlushAll();
  ASSERT_EQ(1u, media_->rtp_packets().size());
  EXPECT_FALSE(media_->rtp_packets()[0].second);
  EXPECT_EQ(1, notices_.Count("received"));

  // Fifty forged packets inside 120 s: one notice, no summary line.
  for (int i = 0; i < 50; ++i) {
    // Each forgery has its own sequence number, so it is not a repeat of an earlier packet. The 10
    // bytes added to its length stand where a tag would be, and they do not authenticate.
    TestPacket forged = MakeRtpPacket(100 + i, kRemoteSsrc, 40);
    OnNetwork([&] {
      rtp_.InjectPacket(reinterpret_cast<char*>(forged.data()),
                        forged.length + 10);
    });
  }
  // Forged SRTCP is summarised the same way, not logged per packet.
  rtc::CopyOnWriteBuffer forged_rtcp = RtcpBuffer(kRemoteSsrc);
  // SRTCP adds a 4-byte index and a 10-byte tag, so 14 more bytes give the plain packet the size
  // of a protected one.
  forged_rtcp.SetSize(forged_rtcp.size() + 14);
  for (int i = 0; i < 20; ++i) {
    OnNetwork([&] {
      rtp_.InjectPacket(reinterpret_cast<const char*>(forged_rtcp.cdata()),
                        forged_rtcp.size());
    });
  }
  threads_.FlushAll();
  EXPECT_EQ(1, notices_.Count("auth"));
  EXPECT_EQ(0, log.Count("srtp unprotect err count:"));
  EXPECT_EQ(0, log.Count("RTCP packet: size="));
  // Once the interval has passed, the next failure writes the summary. The number covers the
  // failures passed over before it and not the one that triggers it: 20 for RTCP here, although
  // this is the 21st.
  clock.AdvanceTimeMillis(120000);
  OnNetwork([&] {
    rtp_.InjectPacket(reinterpret_cast<const char*>(forged_rtcp.cdata()),
                      forged_rtcp.size());
  });
  threads_.FlushAll();
  EXPECT_EQ(1, log.Count("srtcp unprotect err count:20"));
  EXPECT_TRUE(media_->rtcp_packets().empty());
  TestPacket forged = MakeRtpPacket(500, kRemoteSsrc, 40);
  OnNetwork([&] {
    rtp_.InjectPacket(reinterpret_cast<char*>(forged.data()),
                      forged.length + 10);
  });
  threads_.FlushAll();
  // The elapsed interval brings a new summary line but no second notice.
  EXPECT_EQ(1, notices_.Count("auth"));
  // The replay and the fifty forgeries were passed over.
  EXPECT_EQ(1, log.Count("srtp unprotect err count:51"));
  EXPECT_EQ(1u, media_->rtp_packets().size());
}

// The channel's own spans, without the threads' invoke and dispatch spans.
// With |part|, only those whose name holds it.
std::vector<std::string> ChannelSpans(const kiv_test::RecordedTraceEvents& events,
                                      const std::string& part) {
  std::vector<std::string> spans;
  for (const kiv_test::RecordedTraceEvent& event : events.All()) {
    // rfind with position 0 tests for a prefix, so a name that merely contains "Thread::" further
    // on is kept. An empty |part| is found in each name and filters nothing.
    if (event.name.rfind("Thread::", 0) != 0 &&
        event.name.rfind("MessageQueue::", 0) != 0 &&
        event.name.find(part) != std::string::npos)
      spans.push_back(event.ToString());
  }
  return spans;
}

TEST_F(ChannelTest, ContentPacketsAndDestructionAreTraceSpans) {
  // Creation and the first writable moment are flushed before recording starts, so their spans do
  // not mix with the first case. The cases share this one channel and depend on their order: the
  // content step supplies the SRTP keys for the sends, and destruction comes last.
  CreateChannel(true, true);
  SetWritable(&rtp_, true);
  threads_.FlushAll();
  struct Case {
    const char* step;
    std::function<void()> run;
    // The part of the names looked at: a notice to the signalling thread
    // runs beside the network thread's spans.
    std::string part;
    std::vector<std::string> spans;
  } cases[] = {
      {"content",
       [&] { NegotiateSdes(); },
       "",
       {"B webrtc BaseChannel::SetLocalContent",
        "B webrtc VoiceChannel::SetLocalContent_w",
        "B webrtc BaseChannel::SetSrtp_w", "E webrtc BaseChannel::SetSrtp_w",
        "E webrtc VoiceChannel::SetLocalContent_w",
        "E webrtc BaseChannel::SetLocalContent",
        "B webrtc BaseChannel::SetRemoteContent",
        "B webrtc VoiceChannel::SetRemoteContent_w",
        "B webrtc BaseChannel::SetSrtp_w", "E webrtc BaseChannel::SetSrtp_w",
        "E webrtc VoiceChannel::SetRemoteContent_w",
        "E webrtc BaseChannel::SetRemoteContent"}},
      {"send on the network thread",
       [&] { EXPECT_TRUE(SendOnNetwork(true, RtcpBuffer(kLocalSsrc))); },
       "",
       {"B webrtc BaseChannel::SendPacket", "B webrtc SRTP Encode",
        "E webrtc SRTP Encode", "E webrtc BaseChannel::SendPacket"}},
      {"first packet notice",
       [&] { EXPECT_TRUE(SendOnNetwork(false, RtpBuffer(1, kLocalSsrc, 10))); },
       "OnMessage",
       {"B webrtc BaseChannel::OnMessage", "E webrtc BaseChannel::OnMessage"}},
      {"send from the worker",
       [&] {
         // Sending from the worker takes a message to the network thread. That is why SendPacket
         // is wrapped in an OnMessage span here and not when the send starts on the network
         // thread.
         threads_.worker->Invoke<void>(RTC_FROM_HERE, [&] {
           rtc::CopyOnWriteBuffer packet = RtcpBuffer(kLocalSsrc);
           EXPECT_TRUE(channel_->SendRtcp(&packet, rtc::PacketOptions()));
         });
       },
       "",
       {"B webrtc BaseChannel::OnMessage", "B webrtc BaseChannel::SendPacket",
        "B webrtc SRTP Encode", "E webrtc SRTP Encode",
        "E webrtc BaseChannel::SendPacket", "E webrtc BaseChannel::OnMessage"}},
      {"receive",
       [&] {
         // The packet is plain RTCP that the peer's key has not protected. The decode span still
         // opens and closes, since it covers the attempt and not its success.
         const rtc::CopyOnWriteBuffer in = RtcpBuffer(kRemoteSsrc);
         OnNetwork([&] {
           rtp_.InjectPacket(reinterpret_cast<const char*>(in.cdata()),
                             in.size());
         });
       },
       "",
       {"B webrtc RtpTransport::OnReadPacket", "B webrtc SRTP Decode",
        "E webrtc SRTP Decode", "E webrtc RtpTransport::OnReadPacket"}},
      {"destruction",
       [&] { DestroyChannel(); },
       "",
       {"B webrtc VoiceChannel::~VoiceChannel",
        "E webrtc VoiceChannel::~VoiceChannel",
        "B webrtc BaseChannel::~BaseChannel",
        "E webrtc BaseChannel::~BaseChannel"}},
  };
  for (const Case& c : cases) {
    // A new recorder for each case keeps the spans of earlier steps out. The flush after the step
    // lets posted work finish its spans before they are compared.
    kiv_test::RecordedTraceEvents events;
    c.run();
    threads_.FlushAll();
    EXPECT_EQ(c.spans, ChannelSpans(events, c.part)) << c.step;
  }
}

TEST_F(ChannelTest, ContentNegotiationRefusals) {
  // The DTLS state is not set to connected. Having an SRTP suite on the transport is enough for
  // cryptos in the description to be refused.
  rtp_.SetDtls(rtc::kSrtpAes128CmSha1_80, rtc::SSL_CLIENT, Material(60));
  CreateChannel(true, true);
  std::string error;
  auto with_crypto = TestAudioContent({TestCrypto(1, 1)}, {});
  EXPECT_FALSE(channel_->SetLocalContent(with_crypto.get(), CA_OFFER, &error));
  EXPECT_EQ("Cryptos must be empty when DTLS is active.", error);
  auto no_mux = TestAudioContent({}, {});
  no_mux->set_rtcp_mux(false);
  EXPECT_FALSE(channel_->SetLocalContent(no_mux.get(), CA_OFFER, &error));
  EXPECT_EQ(
      "rtcpMuxPolicy is 'require', but media description does not contain "
      "'a=rtcp-mux'.",
      error);
  // A null description is an ordinary failure with its own message, not a precondition that the
  // caller has to check.
  EXPECT_FALSE(channel_->SetLocalContent(nullptr, CA_OFFER, &error));
  EXPECT_EQ("Can't find audio content in local description.", error);
}

TEST_F(ChannelTest, FinalMuxAnswerDropsTheRtcpTransportOnce) {
  CreateChannel(false, false);
  SetWritable(&rtp_, true);
  EXPECT_FALSE(Writable());  // RTCP transport not writable yet
  auto offer = TestAudioContent({}, {});
  auto answer = TestAudioContent({}, {});
  EXPECT_TRUE(channel_->SetLocalContent(offer.get(), CA_OFFER, nullptr));
  // A provisional answer can still be replaced, so the RTCP transport has to stay until the final
  // answer.
  EXPECT_TRUE(channel_->SetRemoteContent(answer.get(), CA_PRANSWER, nullptr));
  EXPECT_EQ(&rtcp_, OnNetwork([&] { return channel_->rtcp_packet_transport(); }));
  EXPECT_TRUE(channel_->SetRemoteContent(answer.get(), CA_ANSWER, nullptr));
  EXPECT_EQ(nullptr, OnNetwork([&] { return channel_->rtcp_packet_transport(); }));
  // Nothing changed on the transports. The RTCP transport that held writability back is no longer
  // part of the condition.
  EXPECT_TRUE(Writable());
  // A second offer and answer with mux already active must not announce it again.
  EXPECT_TRUE(channel_->SetLocalContent(offer.get(), CA_OFFER, nullptr));
  EXPECT_TRUE(channel_->SetRemoteContent(answer.get(), CA_ANSWER, nullptr));
  EXPECT_EQ(1, notices_.Count("mux audio"));
  // RTCP now goes on the RTP transport.
  EXPECT_TRUE(SendOnNetwork(true, RtcpBuffer(kLocalSsrc)));
  EXPECT_EQ(1u, SentCount(&rtp_));
}

TEST_F(ChannelTest, FullStreamListsAndUpdates) {
  CreateChannel(true, false);
  std::string error;
  auto first = TestAudioContent({}, {TestStream("a", 1), TestStream("b", 2)});
  ASSERT_TRUE(channel_->SetLocalContent(first.get(), CA_OFFER, &error));
  // A full list that loses "a" and gains "c": remove first, then add; a
  // refused add fails the call but the list is stored.
  media_->Refuse("AddSendStream");
  media_->ClearCalls();
  auto second = TestAudioContent({}, {TestStream("b", 2), TestStream("c", 3)});
  EXPECT_FALSE(channel_->SetLocalContent(second.get(), CA_OFFER, &error));
  EXPECT_EQ("Failed to set local audio description streams.", error);
  EXPECT_EQ("1", media_->LastArgs("RemoveSendStream"));
  // The stored list is "b" and "c" even though "c" was refused by the media channel. The update
  // below relies on that and finds "c" already present.
  EXPECT_EQ(2u, threads_.worker->Invoke<size_t>(
                    RTC_FROM_HERE, [&] { return channel_->local_streams().size(); }));
  media_->Accept("AddSendStream");

  // Updates add and remove only what they name.
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  // In an update an SSRC of 0 asks for removal. From "b", "c" this adds "d" and removes "b",
  // leaving "c", "d". The entry for "c" names a stream that already exists and is only logged as
  // unsupported.
  auto update = TestAudioContent(
      {}, {TestStream("d", 4), TestStream("b", 0), TestStream("c", 3)});
  ASSERT_TRUE(channel_->SetLocalContent(update.get(), CA_UPDATE, &error));
  EXPECT_TRUE(log.Contains("Ignore unsupported stream update"));
  StreamParamsVec streams = threads_.worker->Invoke<StreamParamsVec>(
      RTC_FROM_HERE, [&] { return channel_->local_streams(); });
  ASSERT_EQ(2u, streams.size());
  EXPECT_EQ("c", streams[0].id);
  EXPECT_EQ("d", streams[1].id);
  // The removal of "c" is now refused by the media channel, and an update reports that with the
  // same message as a full list.
  media_->Refuse("RemoveSendStream");
  auto removal = TestAudioContent({}, {TestStream("c", 0)});
  EXPECT_FALSE(channel_->SetLocalContent(removal.get(), CA_UPDATE, &error));
  EXPECT_EQ("Failed to set local audio description streams.", error);
}

TEST_F(ChannelTest, PushdownSkipsMissingAndRejectedContents) {
  CreateChannel(true, false);
  SessionDescription empty;
  // With no content of this channel's name there is nothing to apply, and that counts as success.
  EXPECT_TRUE(channel_->PushdownLocalDescription(&empty, CA_OFFER, nullptr));
  SessionDescription rejected;
  auto bad = TestAudioContent({}, {});
  bad->set_rtcp_mux(false);  // would fail if applied
  rejected.AddContent("audio", "urn:xmpp:jingle:apps:rtp:1", true,
                      std::move(bad));
  EXPECT_TRUE(channel_->PushdownRemoteDescription(&rejected, CA_OFFER, nullptr));
  EXPECT_TRUE(media_->CallsNamed("SetSendParameters").empty());
  SessionDescription accepted;
  auto failing = TestAudioContent({}, {});
  // The same missing mux as in the rejected content. Here the content is accepted, so it is
  // applied and fails, which shows that the earlier success came from skipping it.
  failing->set_rtcp_mux(false);
  accepted.AddContent("audio", "urn:xmpp:jingle:apps:rtp:1", std::move(failing));
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  EXPECT_FALSE(channel_->PushdownRemoteDescription(&accepted, CA_OFFER, nullptr));
  // The action is logged as a number; 0 is CA_OFFER.
  EXPECT_TRUE(log.Contains("Failure in SetRemoteContent with action 0"));
}

}  // namespace
}  // namespace cricket

namespace cricket {
namespace {

// Two channels keyed from one DTLS-SRTP session, one in each role.
TEST(ChannelDtlsSrtpTest, BothRolesPairUpForEverySuite) {
  // The exported length is twice the key plus the salt. AES-128 CM needs 2 * (16 + 14) = 60,
  // AES-128 GCM 2 * (16 + 12) = 56 and AES-256 GCM 2 * (32 + 12) = 88.
  struct Case {
    int suite;
    size_t exported;
  } cases[] = {{rtc::kSrtpAes128CmSha1_80, 60},
               {rtc::kSrtpAes128CmSha1_32, 60},
               {rtc::kSrtpAeadAes128Gcm, 56},
               {rtc::kSrtpAeadAes256Gcm, 88}};
  ChannelThreads threads;
  for (const Case& c : cases) {
    std::vector<uint8_t> material(c.exported);
    // The bytes vary with position, so the client's and the server's parts of the material differ
    // and a mix-up of the two would make decryption fail.
    for (size_t i = 0; i < material.size(); ++i)
      material[i] = static_cast<uint8_t>(3 * i + c.suite);
    FakeDtlsTransport client_transport("audio", 1);
    FakeDtlsTransport server_transport("audio", 1);
    // Both ends get the same material and differ only in role. What the client takes as its
    // sending key, the server has to take as its receiving key.
    client_transport.SetDtls(c.suite, rtc::SSL_CLIENT, material);
    server_transport.SetDtls(c.suite, rtc::SSL_SERVER, material);
    client_transport.SetDtlsState(DTLS_TRANSPORT_CONNECTED);
    server_transport.SetDtlsState(DTLS_TRANSPORT_CONNECTED);
    FakeVoiceMediaChannel* server_media = nullptr;
    std::unique_ptr<VoiceChannel> client, server;
    threads.worker->Invoke<void>(RTC_FROM_HERE, [&] {
      auto media = std::make_unique<FakeVoiceMediaChannel>();
      server_media = media.get();
      client = std::make_unique<VoiceChannel>(
          threads.worker.get(), threads.network.get(), threads.signaling.get(),
          std::make_unique<FakeVoiceMediaChannel>(), "audio", true, true);
      server = std::make_unique<VoiceChannel>(
          threads.worker.get(), threads.network.get(), threads.signaling.get(),
          std::move(media), "audio", true, true);
      client->Init_w(&client_transport, nullptr, &client_transport, nullptr);
      server->Init_w(&server_transport, nullptr, &server_transport, nullptr);
    });
    // The server announces the client's stream so its filter lets it in.
    auto content = TestAudioContent({}, {TestStream("a", kLocalSsrc)});
    // Carries no cryptos because the keys come from DTLS. The remote offer alone is enough for the
    // filter to accept the SSRC.
    ASSERT_TRUE(server->SetRemoteContent(content.get(), CA_OFFER, nullptr));
    const std::string sent = threads.network->Invoke<std::string>(
        RTC_FROM_HERE, [&] {
          // Each channel exports its keys when its transport becomes writable, so both must be
          // writable before the packet is sent and injected.
          client_transport.SetWritable(true);
          server_transport.SetWritable(true);
          rtc::CopyOnWriteBuffer packet = RtpBuffer(9, kLocalSsrc, 64);
          EXPECT_TRUE(client->SendPacket(&packet, rtc::PacketOptions()));
          const std::string bytes = client_transport.sent().back().bytes;
          server_transport.InjectPacket(bytes.data(), bytes.size());
          return bytes;
        });
    threads.FlushAll();
    // Built again from the same arguments, since the packet given to SendPacket may have been
    // changed by protection.
    const rtc::CopyOnWriteBuffer plain = RtpBuffer(9, kLocalSsrc, 64);
    // The added tag depends on the suite, so only a difference is checked. The plain packet has 12
    // + 64 = 76 bytes; the 80-bit tag makes it 86 and the 32-bit tag 80.
    EXPECT_NE(plain.size(), sent.size()) << c.suite;
    ASSERT_EQ(1u, server_media->rtp_packets().size()) << c.suite;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(plain.cdata()),
                          plain.size()),
              server_media->rtp_packets()[0].first)
        << c.suite;
    ASSERT_EQ(1u, client_transport.exports().size());
    EXPECT_EQ(c.exported, client_transport.exports()[0].second);
    EXPECT_EQ(kDtlsSrtpExporterLabel, client_transport.exports()[0].first);
    threads.FlushAll();
    // Both channels are destroyed on their worker while the transports of this round still exist.
    // The threads are shared by the rounds, so nothing may stay bound to them.
    threads.worker->Invoke<void>(RTC_FROM_HERE, [&] {
      client.reset();
      server.reset();
    });
  }
}

}  // namespace
}  // namespace cricket
