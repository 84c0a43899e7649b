/*
 * Checks the SDP text that WriteSdp and JsepSessionDescription::ToString produce, first against
 * stored golden files, then on descriptions built in code. Apart from the empty one, the built
 * descriptions start from OneAudioContent, which a test may extend through description() before
 * writing. The checks then search the text for whole lines, CRLF included, or for a prefix that
 * must be absent.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "test/support/child_process.h"
#include "webrtc/pc/mediasession.h"
#include "webrtc/pc/sdptestdescriptions.h"
#include "webrtc/pc/webrtcsdp.h"

namespace webrtc {
namespace {

TEST(SdpWriterTest, WritesTheGoldenFilesByteForByte) {
  for (size_t i = 0; i < kGoldenDescriptionCount; ++i) {
    const GoldenDescription& golden = kGoldenDescriptions[i];
    std::string sdp;
    ASSERT_TRUE(golden.make()->ToString(&sdp)) << golden.file;
    if (getenv("KIV_WRITE_SDP_GOLDEN")) {
      // With the variable set, the output replaces the fixture before the comparison. The
      // temporary stream closes at the end of this statement, so its bytes are flushed before
      // ReadSdpFixture runs, and binary mode keeps the CRLF line ends unchanged.
      std::ofstream(kiv_test::FixturePath("sdp/") + golden.file,
                    std::ios::binary)
          << sdp;
    }
    EXPECT_EQ(ReadSdpFixture(golden.file), sdp) << golden.file;
  }
}

TEST(SdpWriterTest, NoDescriptionWritesNothing) {
  // Initialize is not called, so there is no session description to write; ToString reports that
  // as false and WriteSdp as an empty string.
  JsepSessionDescription jdesc("offer");
  std::string sdp = "untouched";
  EXPECT_FALSE(jdesc.ToString(&sdp));
  EXPECT_EQ("", WriteSdp(jdesc));
  EXPECT_FALSE(jdesc.ToString(nullptr));
}

std::unique_ptr<JsepSessionDescription> OneAudioContent(
    const rtc::SocketAddress& address) {
  auto desc = std::make_unique<cricket::SessionDescription>();
  auto audio = std::make_unique<cricket::AudioContentDescription>();
  audio->set_protocol("RTP/AVPF");
  audio->set_connection_address(address);
  desc->AddContent("audio", cricket::NS_JINGLE_RTP, std::move(audio));
  auto jdesc = std::make_unique<JsepSessionDescription>("offer");
  jdesc->Initialize(std::move(desc), "1", "1");
  return jdesc;
}

TEST(SdpWriterTest, AddressWithoutIpWritesTheDefaultConnectionLine) {
  struct Case {
    rtc::SocketAddress address;
    const char* media_line;
    const char* connection_line;
  } cases[] = {
      {rtc::SocketAddress(), "m=audio 9 RTP/AVPF 0\r\n", "c=IN IP4 0.0.0.0\r\n"},
      {rtc::SocketAddress("media.example.org", 4000),
       "m=audio 4000 RTP/AVPF 0\r\n", "c=IN IP4 0.0.0.0\r\n"},
      {rtc::SocketAddress("", 5000), "m=audio 5000 RTP/AVPF 0\r\n",
       "c=IN IP4 0.0.0.0\r\n"},
      {rtc::SocketAddress("2001:db8::5", 6000), "m=audio 6000 RTP/AVPF 0\r\n",
       "c=IN IP6 2001:db8::5\r\n"},
  };
  for (const Case& c : cases) {
    const std::string sdp = WriteSdp(*OneAudioContent(c.address));
    EXPECT_NE(std::string::npos, sdp.find(std::string(c.media_line) +
                                          c.connection_line))
        << sdp;
  }
}

TEST(SdpWriterTest, StreamLabelsAreSortedAndAnEmptyOneCounts) {
  auto jdesc = OneAudioContent(rtc::SocketAddress());
  auto* audio = static_cast<cricket::AudioContentDescription*>(
      jdesc->description()->contents()[0].description.get());
  // The four labels reduce to the sorted set "", alpha, zeta. Each is written after a space, so
  // the empty one shows as the second space after WMS, and the repeated zeta adds nothing.
  for (const char* label : {"zeta", "", "alpha", "zeta"}) {
    cricket::StreamParams stream;
    stream.sync_label = label;
    audio->AddStream(stream);
  }
  // Ssrc 5 is the only one set in this test, so an a=ssrc line could come only from this stream,
  // whose sync_label is left unset.
  cricket::StreamParams unlabelled;
  unlabelled.id = "t";
  unlabelled.cname = "c";
  unlabelled.ssrcs = {5};
  audio->AddStream(unlabelled);
  const std::string sdp = WriteSdp(*jdesc);
  EXPECT_NE(std::string::npos,
            sdp.find("a=msid-semantic: WMS  alpha zeta\r\n"))
      << sdp;
  EXPECT_EQ(std::string::npos, sdp.find("a=ssrc")) << sdp;
}

TEST(SdpWriterTest, WildcardFeedbackHasNoRtpmapAndAStar) {
  auto jdesc = OneAudioContent(rtc::SocketAddress());
  auto video = std::make_unique<cricket::VideoContentDescription>();
  video->set_protocol("RTP/AVPF");
  video->AddCodec(cricket::VideoCodec(96, "VP8"));
  cricket::VideoCodec wildcard(cricket::Codec::kWildcardPayloadType, "");
  wildcard.AddFeedbackParam(cricket::FeedbackParam("goog-remb"));
  video->AddCodec(wildcard);
  jdesc->description()->AddContent("video", cricket::NS_JINGLE_RTP,
                                    std::move(video));
  const std::string sdp = WriteSdp(*jdesc);
  EXPECT_NE(std::string::npos,
            sdp.find("a=rtpmap:96 VP8/90000\r\na=rtcp-fb:* goog-remb\r\n"))
      << sdp;
  EXPECT_EQ(std::string::npos, sdp.find("a=rtpmap:-1")) << sdp;
}

TEST(SdpWriterTest, ContentBeyondTheCandidateCollectionsWritesNoCandidates) {
  auto jdesc = OneAudioContent(rtc::SocketAddress());
  auto video = std::make_unique<cricket::VideoContentDescription>();
  video->set_protocol("RTP/AVPF");
  jdesc->description()->AddContent("video", cricket::NS_JINGLE_RTP,
                                    std::move(video));
  // Video was added after Initialize had run with audio alone, so index 1 has no candidate
  // collection and the writer has to cope with null there.
  EXPECT_EQ(nullptr, jdesc->CandidatesOf(1));
  const std::string sdp = WriteSdp(*jdesc);
  EXPECT_NE(std::string::npos, sdp.find("a=mid:video\r\n")) << sdp;
  EXPECT_EQ(std::string::npos, sdp.find("a=candidate")) << sdp;
}

}  // namespace
}  // namespace webrtc
