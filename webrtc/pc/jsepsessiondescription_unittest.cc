/*
 * Tests candidate bookkeeping, the resulting SDP text and the standalone candidate text through
 * the public calls. The helpers build sections with predictable ICE credentials and udp candidates
 * that have none, and each test creates its own descriptions, so no state passes between them.
 */
#include "webrtc/pc/jsepsessiondescription.h"

#include <gtest/gtest.h>

#include "webrtc/pc/mediasession.h"
#include "webrtc/pc/webrtcsdp.h"

namespace webrtc {
namespace {

std::unique_ptr<cricket::SessionDescription> Description(
    const std::vector<std::string>& names) {
  auto desc = std::make_unique<cricket::SessionDescription>();
  for (const std::string& name : names) {
    auto audio = std::make_unique<cricket::AudioContentDescription>();
    audio->set_protocol("RTP/SAVPF");
    desc->AddContent(name, cricket::NS_JINGLE_RTP, std::move(audio));
    cricket::TransportDescription transport;
    // Derived from the section name, so a test can tell whose transport supplied a candidate's
    // credentials.
    transport.ice_ufrag = "uf-" + name;
    transport.ice_pwd = "pwd-" + name;
    desc->AddTransportInfo(cricket::TransportInfo(name, transport));
  }
  return desc;
}

// Username and password are left empty so that AddCandidate has to supply both.
cricket::Candidate Udp(const char* ip, int port, const char* type) {
  return cricket::Candidate(1, "udp", rtc::SocketAddress(ip, port), 1, "", "",
                            type, 0, "f");
}

bool Add(JsepSessionDescription* jdesc, const std::string& mid, int index,
         const cricket::Candidate& candidate) {
  // A local is enough here, since AddCandidate stores its own copy and not this object.
  JsepIceCandidate ice(mid, index, candidate);
  return jdesc->AddCandidate(&ice);
}

TEST(JsepSessionDescriptionTest, ReinitializeKeepsSurvivingSections) {
  JsepSessionDescription jdesc("offer");
  EXPECT_FALSE(jdesc.Initialize(nullptr, "1", "1"));
  ASSERT_TRUE(jdesc.Initialize(Description({"a", "b", "c"}), "1", "1"));
  EXPECT_EQ(3u, jdesc.MediaSectionCount());
  EXPECT_TRUE(Add(&jdesc, "", 0, Udp("10.0.0.1", 1, "local")));
  EXPECT_TRUE(Add(&jdesc, "", 2, Udp("10.0.0.3", 3, "local")));
  // Section c goes away together with its candidate, so index 2 has no collection at all, while b
  // still has an empty one.
  ASSERT_TRUE(jdesc.Initialize(Description({"a", "b"}), "2", "3"));
  EXPECT_EQ("2", jdesc.session_id());
  EXPECT_EQ("3", jdesc.session_version());
  EXPECT_EQ(1u, jdesc.CandidatesOf(0)->count());
  EXPECT_EQ(0u, jdesc.CandidatesOf(1)->count());
  EXPECT_EQ(nullptr, jdesc.CandidatesOf(2));
}

TEST(JsepSessionDescriptionTest, AddsByMidOrIndexOnceWithCredentials) {
  JsepSessionDescription jdesc("offer");
  jdesc.Initialize(Description({"audio", "video"}), "1", "1");
  const cricket::Candidate host = Udp("10.0.0.1", 1, "local");
  // The mid contradicts index 0 on purpose: the candidate has to land in section 1 and report that
  // index.
  EXPECT_TRUE(Add(&jdesc, "video", 0, host));
  ASSERT_EQ(1u, jdesc.CandidatesOf(1)->count());
  const IceCandidateInterface* added = jdesc.CandidatesOf(1)->at(0);
  EXPECT_EQ(1, added->sdp_mline_index());
  EXPECT_EQ("video", added->sdp_mid());
  EXPECT_EQ("uf-video", added->candidate().username());
  EXPECT_EQ("pwd-video", added->candidate().password());

  EXPECT_TRUE(Add(&jdesc, "video", 0, host));
  EXPECT_EQ(1u, jdesc.CandidatesOf(1)->count());
  // The same candidate in another section is no duplicate, because each section has its own
  // collection.
  EXPECT_TRUE(Add(&jdesc, "", 0, host));
  EXPECT_EQ(1u, jdesc.CandidatesOf(0)->count());

  // The refused inputs in turn: an unknown mid, an index one past the end, a negative index and no
  // candidate.
  EXPECT_FALSE(Add(&jdesc, "data", 0, host));
  EXPECT_FALSE(Add(&jdesc, "", 2, host));
  EXPECT_FALSE(Add(&jdesc, "", -1, host));
  EXPECT_FALSE(jdesc.AddCandidate(nullptr));

  // A content without transport info has nowhere to take credentials from, so its candidate is
  // refused.
  JsepSessionDescription no_transport("offer");
  auto desc = std::make_unique<cricket::SessionDescription>();
  desc->AddContent("audio", cricket::NS_JINGLE_RTP,
                   std::make_unique<cricket::AudioContentDescription>());
  no_transport.Initialize(std::move(desc), "1", "1");
  EXPECT_FALSE(Add(&no_transport, "", 0, host));
}

TEST(JsepSessionDescriptionTest, HostThenRelayMovesTheDefaultDestination) {
  JsepSessionDescription jdesc("offer");
  jdesc.Initialize(Description({"audio"}), "1", "1");
  Add(&jdesc, "", 0, Udp("192.168.1.2", 54400, "local"));
  std::string sdp;
  ASSERT_TRUE(jdesc.ToString(&sdp));
  EXPECT_NE(std::string::npos,
            sdp.find("m=audio 54400 RTP/SAVPF 0\r\nc=IN IP4 192.168.1.2\r\n"))
      << sdp;
  // The relay is added second and still takes over from the host, changing the port in the m= line
  // and the address in the c= line together.
  Add(&jdesc, "", 0, Udp("203.0.113.9", 3478, "relay"));
  ASSERT_TRUE(jdesc.ToString(&sdp));
  EXPECT_NE(std::string::npos,
            sdp.find("m=audio 3478 RTP/SAVPF 0\r\nc=IN IP4 203.0.113.9\r\n"))
      << sdp;
}

TEST(JsepSessionDescriptionTest, RemovesByTransportNameFirstMatchOnly) {
  JsepSessionDescription jdesc("offer");
  jdesc.Initialize(Description({"audio"}), "1", "1");
  cricket::Candidate a = Udp("10.0.0.1", 1, "local");
  // Differs from a in foundation only: enough for both to be stored, but not for remove to tell
  // them apart.
  cricket::Candidate b = a;
  b.set_foundation("other");
  Add(&jdesc, "", 0, a);
  Add(&jdesc, "", 0, b);
  ASSERT_EQ(2u, jdesc.CandidatesOf(0)->count());

  cricket::Candidate gone = a;
  // No section is called "video", so nothing is removed although the address matches.
  gone.set_transport_name("video");
  EXPECT_EQ(0u, jdesc.RemoveCandidates({gone}));
  gone.set_transport_name("audio");
  EXPECT_EQ(1u, jdesc.RemoveCandidates({gone}));
  EXPECT_EQ(1u, jdesc.CandidatesOf(0)->count());
  // The first match in insertion order was a, which leaves b.
  EXPECT_EQ("other", jdesc.CandidatesOf(0)->at(0)->candidate().foundation());

  // Without Initialize there are no contents to search, and the call returns 0.
  JsepSessionDescription empty("offer");
  EXPECT_EQ(0u, empty.RemoveCandidates({gone}));
}

TEST(JsepIceCandidateTest, TextIsTheStandaloneForm) {
  cricket::Candidate c = Udp("10.0.0.1", 9, "local");
  c.set_username("uf");
  // Set to show that the text carries the ufrag but leaves the password out.
  c.set_password("never");
  JsepIceCandidate ice("audio", 0, c);
  std::string text;
  ASSERT_TRUE(ice.ToString(&text));
  EXPECT_EQ("candidate:f 1 udp 1 10.0.0.1 9 typ host generation 0 ufrag uf",
            text);
  EXPECT_FALSE(ice.ToString(nullptr));
  // A type the writer does not know gives empty text, which ToString reports as false.
  c.set_type("other");
  EXPECT_FALSE(JsepIceCandidate("audio", 0, c).ToString(&text));
}

}  // namespace
}  // namespace webrtc
