/*
 * Drives the voice, video and RTP data channels over fake media channels and checks what reaches
 * the fakes. The fixture brings the threads, the transport and the channel; a fake records its
 * calls by name, LastArgs gives the latest arguments as text, and Refuse makes the named call
 * fail. Contents are applied through the public calls, after which the tests search the recorded
 * text or the captured log. DataRecorder also notes the thread of each signal, to show where data
 * and readiness are delivered.
 */
#include "webrtc/pc/voicechannel.h"

#include <gtest/gtest.h>

#include "test/support/capturing_log_sink.h"
#include "webrtc/pc/channeltestutil.h"
#include "webrtc/pc/rtpdatachannel.h"
#include "webrtc/pc/videochannel.h"

namespace cricket {
namespace {

webrtc::RtpExtension Extension(const std::string& uri, int id, bool encrypt) {
  webrtc::RtpExtension extension;
  extension.uri = uri;
  extension.id = id;
  extension.encrypt = encrypt;
  return extension;
}

// The same extension is offered twice, plain under id 1 and encrypted under id 2, so the recorded
// text shows which of the two passed the filter.
TEST(VoiceChannelTest, ContentsBecomeTheRecordsTheMediaChannelReceives) {
  MediaChannelFixture<VoiceChannel, FakeVoiceMediaChannel> f;
  auto remote = TestAudioContent({}, {});
  remote->set_bandwidth(64000);
  remote->set_rtp_header_extensions(
      {Extension(webrtc::RtpExtension::kAudioLevelUri, 1, false),
       Extension(webrtc::RtpExtension::kAudioLevelUri, 2, true)});
  std::string error;
  ASSERT_TRUE(f.channel_->SetRemoteContent(remote.get(), CA_OFFER, &error));
  // No DTLS transport allowing it: the encrypted binding never reaches it.
  const std::string first = f.media_->LastArgs("SetSendParameters");
  EXPECT_NE(std::string::npos, first.find("opus")) << first;
  EXPECT_NE(std::string::npos, first.find("id: 1")) << first;
  EXPECT_EQ(std::string::npos, first.find("encrypt")) << first;
  EXPECT_NE(std::string::npos, first.find("max_bandwidth_bps: 64000")) << first;

  // An update without codecs keeps them; no bandwidth means -1 again.
  auto update = std::make_unique<AudioContentDescription>();
  update->set_rtcp_mux(true);
  ASSERT_TRUE(f.channel_->SetRemoteContent(update.get(), CA_UPDATE, &error));
  const std::string second = f.media_->LastArgs("SetSendParameters");
  EXPECT_NE(std::string::npos, second.find("opus")) << second;
  EXPECT_NE(std::string::npos, second.find("max_bandwidth_bps: -1")) << second;

  // The failure has to come from the media channel and not from an earlier step, which the exact
  // text confirms.
  f.media_->Refuse("SetRecvParameters");
  EXPECT_FALSE(f.channel_->SetLocalContent(remote.get(), CA_ANSWER, &error));
  EXPECT_EQ("Failed to set local audio description recv parameters.", error);
}

TEST(VoiceChannelTest, EncryptedExtensionsPassWhenTheTransportAllowsThem) {
  MediaChannelFixture<VoiceChannel, FakeVoiceMediaChannel> f;
  CryptoOptions options;
  options.encrypt_header_extensions = true;
  // Set on the network thread and waited for, so the options are in place before the content is
  // filtered.
  f.threads_.network->Invoke<void>(
      RTC_FROM_HERE, [&] { f.rtp_.set_crypto_options(options); });
  auto remote = TestAudioContent({}, {});
  remote->set_rtp_header_extensions(
      {Extension(webrtc::RtpExtension::kAudioLevelUri, 1, false),
       Extension(webrtc::RtpExtension::kAudioLevelUri, 2, true)});
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  ASSERT_TRUE(f.channel_->SetRemoteContent(remote.get(), CA_OFFER, nullptr));
  // The encrypted binding wins over the plain one of the same extension.
  const std::string args = f.media_->LastArgs("SetSendParameters");
  EXPECT_NE(std::string::npos, args.find("id: 2, encrypt")) << args;
  EXPECT_EQ(std::string::npos, args.find("id: 1")) << args;
  EXPECT_TRUE(log.Contains("Using remote encrypted extension: "));
}

TEST(VoiceChannelTest, PlayoutSendAndDtmfRules) {
  MediaChannelFixture<VoiceChannel, FakeVoiceMediaChannel> f;
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  // The channel is not enabled yet, so InsertDtmf stops before the fake; CanInsertDtmf has no such
  // check and gets through.
  EXPECT_FALSE(f.channel_->InsertDtmf(1, 5, 100));
  EXPECT_TRUE(f.media_->CallsNamed("InsertDtmf").empty());
  EXPECT_TRUE(f.channel_->CanInsertDtmf());

  auto local = TestAudioContent({}, {TestStream("a", 1)});
  // Receive only on the local side and no remote content at all: playout may start once enabled,
  // sending may not.
  local->set_direction(MD_RECVONLY);
  ASSERT_TRUE(f.channel_->SetLocalContent(local.get(), CA_OFFER, nullptr));
  f.channel_->Enable(true);
  EXPECT_EQ("1", f.media_->LastArgs("SetPlayout"));
  EXPECT_EQ("0", f.media_->LastArgs("SetSend"));
  EXPECT_TRUE(log.Contains("Changing voice state, recv=1 send=0,this=0x"));
  // Directions are logged as numbers, 2 for the receive-only local one and 0 for the remote one
  // that was not set.
  EXPECT_TRUE(log.Contains(", localdirect=2, remotedirect=0"));
  EXPECT_TRUE(f.channel_->InsertDtmf(1, 5, 100));
  EXPECT_EQ("1 5 100", f.media_->LastArgs("InsertDtmf"));

  // A sink the media channel refuses is destroyed within the call.
  struct Sink : webrtc::AudioSinkInterface {
    explicit Sink(bool* gone) : gone(gone) {}
    ~Sink() override { *gone = true; }
    void OnData(const int16_t*, size_t, int, size_t, uint32_t) override {}
    bool* gone;
  };
  bool gone = false;
  f.media_->Refuse("SetRawAudioSink");
  f.channel_->SetRawAudioSink(1, std::make_unique<Sink>(&gone));
  EXPECT_TRUE(gone);
}

TEST(VideoChannelTest, ConferenceModeStaysOnAndSinkAlwaysTrue) {
  MediaChannelFixture<VideoChannel, FakeVideoMediaChannel> f;
  auto with = std::make_unique<VideoContentDescription>();
  with->AddCodec(VideoCodec(96, "VP8"));
  with->set_rtcp_mux(true);
  // Only the first content turns conference mode on. The second has neither the flag nor a codec,
  // and both must survive the merge.
  with->set_conference_mode(true);
  ASSERT_TRUE(f.channel_->SetRemoteContent(with.get(), CA_OFFER, nullptr));
  auto without = std::make_unique<VideoContentDescription>();
  without->set_rtcp_mux(true);
  ASSERT_TRUE(f.channel_->SetRemoteContent(without.get(), CA_UPDATE, nullptr));
  const std::string args = f.media_->LastArgs("SetSendParameters");
  EXPECT_NE(std::string::npos, args.find("conference=1")) << args;
  EXPECT_NE(std::string::npos, args.find("VP8")) << args;
  // SetSink does not pass on the media channel's refusal.
  f.media_->Refuse("SetSink");
  EXPECT_TRUE(f.channel_->SetSink(7, nullptr));
}

// Keeps what the two signals deliver. The slots may run on another thread than the test body,
// hence the lock around the lists.
class DataRecorder : public sigslot::has_slots<> {
 public:
  void OnData(const ReceiveDataParams& params,
              const rtc::CopyOnWriteBuffer& payload) {
    rtc::MutexLock lock(&mutex_);
    messages.emplace_back(params.ssrc,
                          std::string(reinterpret_cast<const char*>(
                                          payload.cdata()),
                                      payload.size()));
    threads.push_back(rtc::Thread::Current());
  }
  void OnReady(bool ready) {
    rtc::MutexLock lock(&mutex_);
    ready_states.push_back(ready);
    threads.push_back(rtc::Thread::Current());
  }
  rtc::Mutex mutex_;
  std::vector<std::pair<uint32_t, std::string>> messages;
  std::vector<bool> ready_states;
  std::vector<rtc::Thread*> threads;
};

TEST(RtpDataChannelTest, SctpRefusedMessagesCopiedStateAtEveryUpdate) {
  MediaChannelFixture<RtpDataChannel, FakeDataMediaChannel> f;
  DataRecorder recorder;
  f.channel_->SignalDataReceived.connect(&recorder, &DataRecorder::OnData);
  f.channel_->SignalReadyToSendData.connect(&recorder, &DataRecorder::OnReady);
  std::string error;
  // Both spellings count as SCTP and are refused with the same text, before a matching RTP content
  // is tried on the same channel.
  for (const char* protocol : {"SCTP", "DTLS/SCTP"}) {
    DataContentDescription sctp;
    sctp.AddCodec(DataCodec(108, "google-data"));
    sctp.set_protocol(protocol);
    EXPECT_FALSE(f.channel_->SetLocalContent(&sctp, CA_OFFER, &error));
    EXPECT_EQ("Data channel type mismatch. Expected RTP, got SCTP.", error);
  }
  DataContentDescription rtp;
  rtp.AddCodec(DataCodec(108, "google-data"));
  rtp.set_protocol("RTP/SAVPF");
  rtp.set_rtcp_mux(true);
  ASSERT_TRUE(f.channel_->SetLocalContent(&rtp, CA_OFFER, &error)) << error;
  f.channel_->Enable(true);
  // A remote content without codecs, not an update: nothing applied.
  DataContentDescription empty;
  EXPECT_TRUE(f.channel_->SetRemoteContent(&empty, CA_ANSWER, &error));
  EXPECT_TRUE(f.media_->CallsNamed("SetSendParameters").empty());

  // The fake is made to receive on the worker thread; the slot must nevertheless run on the
  // signalling thread.
  f.threads_.worker->Invoke<void>(RTC_FROM_HERE, [&] {
    ReceiveDataParams params;
    params.ssrc = 42;
    f.media_->ReceiveMessage(params, "hello");
  });
  // Lets queued signals run before the records are read. The lock is taken afterwards: held during
  // the flush, it would block the slots.
  f.threads_.FlushAll();
  rtc::MutexLock lock(&recorder.mutex_);
  ASSERT_EQ(1u, recorder.messages.size());
  EXPECT_EQ(42u, recorder.messages[0].first);
  EXPECT_EQ("hello", recorder.messages[0].second);  // its own copy
  // Setting the local content and enabling the channel give one each; the empty remote content
  // adds none.
  EXPECT_EQ(2u, recorder.ready_states.size());  // one per state update
  // Covers messages and ready states alike, since both slots add to the same list.
  for (rtc::Thread* thread : recorder.threads)
    EXPECT_EQ(f.threads_.signaling.get(), thread);
}

}  // namespace
}  // namespace cricket
