// A subscribe call's PC client on production code over the provider's
// factory, given the server's offer of a camera protected by RS-FEC. RS-FEC
// packets of the camera's SSRC are held for a block that never completes;
// then the track is subscribed again, as the provider does on every
// resubscribe, and the new stream arrives under the same SSRC and sequence
// numbers with one packet lost. The held packets must not rebuild that
// packet out of the old stream's data.

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/pc_call/gathering_namespace.h"
#include "test/pc_call/peer_connection_side.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/pump_until.h"
#include "ua/provider/modules/create_sdp_listener.h"
#include "ua/provider/modules/pc_client.h"
#include "ua/provider/modules/pc_event_listener.h"
#include "ua/provider/modules/peer_connection_factory.h"
#include "webrtc/api/h5_compatible_flags.h"
#include "webrtc/api/rtpparameters.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/modules/rtp_rtcp/source/rsfec_test_wire.h"
#include "webrtc/pc/scopedconnectmode.h"
#include "webrtc/pc/videochannel.h"
#include "webrtc/pc/webrtcsessiontestfixture.h"
#include "webrtc/rtc_base/copyonwritebuffer.h"
#include "webrtc/rtc_base/sslfingerprint.h"

namespace kiv_test {
namespace {

using Bytes = std::vector<uint8_t>;
using webrtc::rsfec_test::kFecPayloadType;
using webrtc::rsfec_test::kMediaPayloadType;
using webrtc::rsfec_test::kPictureIdExtensionId;
using webrtc::rsfec_test::kRedPayloadType;
using webrtc::rsfec_test::kSsrc;

constexpr uint16_t kFirstSequenceNumber = 1000;
constexpr int kBlockPackets = 8;
constexpr uint16_t kLostSequenceNumber = kFirstSequenceNumber + 3;

// The PC client with its peer connection in view.
class ViewedPCClient : public PCClient {
 public:
  using PCClient::PCClient;
  using PCClient::peer_connection;
};

// The provider's factory over a virtual device of its own, on threads of
// its own; the caller's thread signals. The factory goes before its threads.
struct ProviderFactory {
  ProviderFactory() : network(rtc::Thread::CreateWithSocketServer()), worker(rtc::Thread::Create()) {
    network->Start();
    worker->Start();
    rtc::scoped_refptr<webrtc::AudioDeviceModuleImpl> adm =
        worker->Invoke<rtc::scoped_refptr<webrtc::AudioDeviceModuleImpl>>(RTC_FROM_HERE, [] {
          rtc::scoped_refptr<webrtc::AudioDeviceModuleImpl> made =
              webrtc::AudioDeviceModuleImpl::Create(0, webrtc::AudioDeviceModuleImpl::kVirtualAudioLayer);
          return made && made->Init() == 0 ? made : nullptr;
        });
    if (adm)
      factory = CreateProviderPeerConnectionFactory(network.get(), worker.get(), rtc::Thread::Current(),
                                                    adm.get());
  }
  ~ProviderFactory() {
    factory = nullptr;
    RunPosted();
  }

  std::unique_ptr<rtc::Thread> network;
  std::unique_ptr<rtc::Thread> worker;
  rtc::scoped_refptr<ProviderPeerConnectionFactory> factory;
};

// The server's offer: one camera of SSRC kSsrc in H.264, RED and RS-FEC
// (or H.264 alone), the picture id extension the RS-FEC receiver reads.
std::string CameraOffer(bool rsfec) {
  const std::string fingerprint =
      rtc::SSLFingerprint::CreateFromCertificate(webrtc::MakeTestCertificate().get())
          ->GetRfc4572Fingerprint();
  const std::string media = std::to_string(kMediaPayloadType);
  const std::string red = std::to_string(kRedPayloadType);
  const std::string fec = std::to_string(kFecPayloadType);
  const std::string ssrc = std::to_string(kSsrc);
  return "v=0\r\no=- 7 8 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"
         "a=group:BUNDLE video\r\na=msid-semantic: WMS quorix_stream\r\n"
         "m=video 9 UDP/TLS/RTP/SAVPF " + media + (rsfec ? " " + red + " " + fec : "") + "\r\n"
         "c=IN IP4 0.0.0.0\r\na=rtcp:9 IN IP4 0.0.0.0\r\n"
         "a=ice-ufrag:SERVERUFRAG\r\na=ice-pwd:SERVERICEPASSWORD000000\r\n"
         "a=fingerprint:sha-256 " + fingerprint + "\r\na=setup:actpass\r\n"
         "a=mid:video\r\na=extmap:" + std::to_string(kPictureIdExtensionId) + " " +
         webrtc::RtpExtension::kPictureIdUri + "\r\na=sendonly\r\na=rtcp-mux\r\n"
         "a=rtpmap:" + media + " H264/90000\r\n"
         "a=rtcp-fb:" + media + " nack\r\n"
         "a=fmtp:" + media + " level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42e01f\r\n" +
         (rsfec ? "a=rtpmap:" + red + " red/90000\r\na=rtpmap:" + fec + " rsfec/90000\r\n" : "") +
         "a=ssrc:" + ssrc + " cname:server\r\n"
         "a=ssrc:" + ssrc + " msid:quorix_stream quorix_video_camera\r\n";
}

// A media packet wrapped in RED as an RS-FEC sender sends it.
Bytes RedOf(const Bytes& media) { return webrtc::rsfec_test::RedOf(media, kMediaPayloadType); }

class ResubscribeRsfecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!net_.ok()) GTEST_SKIP() << net_.error();
    ASSERT_TRUE(media_.factory);
    client_ = std::make_unique<ViewedPCClient>(media_.factory, "sub-call", nullptr, nullptr);
    ASSERT_EQ(0, client_->Initialize(nullptr, webrtc::MakeTestCertificate()));
    client_->set_role(PCClient::kSubscribe);
  }
  void TearDown() override {
    if (client_) client_->ClosePeerConnection();
    client_.reset();
    RunPosted();
  }
  // Applies the offer and waits until the answer is the local description;
  // the camera's SSRC as the provider asks for it at a resubscribe.
  uint32_t Subscribe(bool rsfec) {
    std::string error;
    EXPECT_EQ(0, client_->ApplyRemoteOffer("sub-invoke", "offer", CameraOffer(rsfec), true, true, &error))
        << error;
    EXPECT_TRUE(PumpUntil([&] { return client_->peer_connection()->local_description() != nullptr; }));
    return client_->GetSsrcByTrackLabel("quorix_stream", "quorix_video_camera_large");
  }
  // |packet| as the video channel's transport hands it over, on the worker.
  void Deliver(const Bytes& packet) {
    cricket::VideoChannel* channel = client_->peer_connection()->GetVideoChannel();
    ASSERT_NE(nullptr, channel);
    media_.worker->Invoke<void>(RTC_FROM_HERE, [&] {
      rtc::CopyOnWriteBuffer buffer(packet.data(), packet.size());
      channel->media_channel()->OnPacketReceived(&buffer, rtc::PacketTime(), false);
    });
  }

  GatheringNamespace net_;
  webrtc::ScopedConnectMode mode_{2};
  ScopedRouteProbe probe_{GatheringNamespace::kRouteProbe};
  ProviderFactory media_;
  std::unique_ptr<ViewedPCClient> client_;
};

TEST_F(ResubscribeRsfecTest, HeldPacketsOfTheOldStreamRepairNothingOfTheNewOne) {
  SetAsyncFecDecodeFlag(false);
  ASSERT_EQ(kSsrc, Subscribe(true));
  // The old stream: an 8-packet block and its RS-FEC packets, of which two
  // media and four RS-FEC packets arrive: too few to rebuild the block.
  const std::vector<webrtc::rsfec_test::WirePacket> old_wire =
      webrtc::rsfec_test::Send(0.2f, 2, kBlockPackets, kFirstSequenceNumber);
  std::vector<Bytes> old_media, old_fec;
  for (const auto& packet : old_wire) (packet.is_red ? old_fec : old_media).push_back(packet.bytes);
  ASSERT_GE(old_fec.size(), 4u);
  CapturingLogSink log;
  Deliver(RedOf(old_media[0]));
  Deliver(RedOf(old_media[1]));
  for (int i = 0; i < 4; ++i) Deliver(old_fec[i]);
  EXPECT_EQ(0, log.Count("recovered pkt seq_num"));

  // The resubscribe.
  client_->ClearPacketsBySsrc(kSsrc, 5000);
  EXPECT_EQ(0, log.Count("it's not found video receive stream"));
  EXPECT_EQ(0, log.Count("it's not found fec receiver"));
  EXPECT_EQ(1, log.Count("DiscardOldPacketsBySSRC ssrc " + std::to_string(kSsrc)));

  // The new stream: the same sequence numbers, another picture, one lost.
  for (int i = 0; i < kBlockPackets; ++i) {
    webrtc::rsfec_test::MediaFields fields{static_cast<uint16_t>(kFirstSequenceNumber + i)};
    fields.timestamp = 720000;
    fields.marker = i == kBlockPackets - 1;
    fields.payload_size = 500 + i * 13;
    if (fields.sequence_number != kLostSequenceNumber)
      Deliver(RedOf(webrtc::rsfec_test::MediaPacket(fields)));
  }
  const std::string lost_line = " rcv seq_num " + std::to_string(kLostSequenceNumber) + " ";
  EXPECT_EQ(0, log.Count("recovered pkt seq_num"));
  EXPECT_EQ(0, log.Count(lost_line));
  EXPECT_GT(log.Count(" rcv seq_num " + std::to_string(kLostSequenceNumber + 1) + " "), 0);
}

// A camera without RS-FEC has no RS-FEC receiver, and an SSRC the client
// does not receive has no stream: both only say so.
TEST_F(ResubscribeRsfecTest, WithoutRsfecOrStreamOnlyTheLineIsLeft) {
  ASSERT_EQ(kSsrc, Subscribe(false));
  CapturingLogSink log;
  client_->ClearPacketsBySsrc(kSsrc, 5000);
  EXPECT_EQ(1, log.Count("it's not found fec receiver, call_id:sub-call, ssrc:" + std::to_string(kSsrc)));
  client_->ClearPacketsBySsrc(kSsrc + 1, 5000);
  EXPECT_EQ(1, log.Count("it's not found video receive stream, call_id:sub-call, ssrc:" +
                         std::to_string(kSsrc + 1)));
}

}  // namespace
}  // namespace kiv_test
