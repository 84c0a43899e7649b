// Two real peer connections over the scripted media engine, one sending a
// scripted audio stream to the other across ICE, DTLS and SRTP on an
// interface of the test's own network namespace: what one channel sent
// reaches the other's packet path unchanged, with the SSRC of the offer.

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/pc_call/gathering_namespace.h"
#include "test/pc_call/peer_connection_side.h"
#include "test/scripted_media/scripted_media_engine.h"
#include "test/scripted_media/scripted_media_format.h"
#include "test/support/pump_until.h"
#include "test/support/scoped_temp_dir.h"
#include "webrtc/pc/scopedconnectmode.h"

namespace kiv_test {
namespace {

// One side over the scripted factory in |dir| (as the service build makes it).
PeerConnectionSide::FactoryMaker ScriptedFactory(const std::string& dir) {
  return [dir](rtc::Thread* network, rtc::Thread* worker, rtc::Thread* signaling) {
    return CreateScriptedMediaPeerConnectionFactory(network, worker, signaling, dir);
  };
}

std::vector<ScriptedMediaRecord> RecordsOf(const std::string& dir, const std::string& event) {
  std::vector<ScriptedMediaRecord> found;
  for (const ScriptedMediaRecord& record : ReadScriptedMediaRecords(dir))
    if (record.event == event)
      found.push_back(record);
  return found;
}

TEST(ScriptedMediaCallTest, ScriptedAudioCrossesSrtpUnchangedWithTheOffersSsrc) {
  GatheringNamespace net;
  if (!net.ok())
    GTEST_SKIP() << net.error();
  webrtc::ScopedConnectMode mode(2);
  // The host address comes from the default route, as in the service build.
  ScopedRouteProbe probe(GatheringNamespace::kRouteProbe);
  ScopedTempDir sender_dir;
  ScopedTempDir receiver_dir;
  ASSERT_TRUE(WriteScriptedMediaScript(sender_dir.path(), {50, 20, 111}));
  {
    PeerConnectionSide sender(ScriptedFactory(sender_dir.path()));
    PeerConnectionSide receiver(ScriptedFactory(receiver_dir.path()));
    ASSERT_NE(nullptr, sender.pc());
    ASSERT_NE(nullptr, receiver.pc());
    ASSERT_TRUE(sender.AddAudioStream());

    ASSERT_EQ("", sender.CreateAndSetLocal(true));
    const std::string offer = sender.GatheredDescription();
    ASSERT_NE(std::string::npos, offer.find(std::string(" ") + GatheringNamespace::kAddress + " "))
        << offer;
    ASSERT_EQ("", receiver.SetRemote("offer", offer));
    ASSERT_EQ("", receiver.CreateAndSetLocal(false));
    const std::string answer = receiver.GatheredDescription();
    ASSERT_FALSE(answer.empty());
    ASSERT_EQ("", sender.SetRemote("answer", answer));

    ASSERT_TRUE(PumpUntil([&] {
      return RecordsOf(receiver_dir.path(), "rtp_received").size() >= 20 &&
             !RecordsOf(sender_dir.path(), "send_done").empty();
    })) << "received " << RecordsOf(receiver_dir.path(), "rtp_received").size();
    const auto ice = sender.observer().ice_state;
    EXPECT_TRUE(ice == webrtc::PeerConnectionInterface::kIceConnectionConnected ||
                ice == webrtc::PeerConnectionInterface::kIceConnectionCompleted)
        << ice;

    const uint32_t ssrc = AudioSsrc(offer);
    ASSERT_NE(0u, ssrc);
    std::vector<ScriptedMediaRecord> sent = RecordsOf(sender_dir.path(), "rtp_sent");
    std::vector<ScriptedMediaRecord> received = RecordsOf(receiver_dir.path(), "rtp_received");
    ASSERT_EQ(20u, sent.size());
    ASSERT_EQ(20u, received.size());
    for (size_t i = 0; i < sent.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(ssrc, sent[i].ssrc);
      EXPECT_EQ(ssrc, received[i].ssrc);
      EXPECT_EQ(sent[i].seq, received[i].seq);
      EXPECT_EQ(111, received[i].payload_type);
      EXPECT_EQ(sent[i].size, received[i].size);  // SRTP's tag is gone again
    }
    EXPECT_EQ(20, RecordsOf(sender_dir.path(), "send_done")[0].packets_sent);
    // The receiver was told the stream by the offer's a=ssrc line.
    std::vector<ScriptedMediaRecord> streams = RecordsOf(receiver_dir.path(), "recv_stream");
    ASSERT_FALSE(streams.empty());
    EXPECT_EQ(ssrc, streams[0].ssrc);
  }
}

}  // namespace
}  // namespace kiv_test
