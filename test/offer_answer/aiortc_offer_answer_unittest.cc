// Our offers and answers against aiortc 1.4 as an independent peer, offline:
// the peer gets no ICE servers and no candidates, so nothing is sent.

#include <gtest/gtest.h>

#include <string>

#include "test/support/child_process.h"
#include "webrtc/pc/fakechannelmanager.h"
#include "webrtc/pc/jsepsessiondescription.h"
#include "webrtc/pc/mediasession.h"
#include "webrtc/pc/mediasessiondescriptionfactory.h"
#include "webrtc/pc/webrtcsdp.h"
#include "webrtc/rtc_base/sslidentity.h"

namespace {

using cricket::MediaContentDescription;
using cricket::SessionDescription;

// One run of the aiortc peer script in |mode|.
class AiortcPeer {
 public:
  // Starts the script at once, with the mode as its one argument; the same process then serves
  // each later call on this object.
  explicit AiortcPeer(const char* mode)
      : child_({"/usr/bin/python3", kiv_test::FixturePath("sdp/aiortc_peer.py"),
                mode},
               true) {}

  // The SDP text the peer printed; empty when it printed none.
  std::string ReadSdp() {
    // Lines before SDP-BEGIN are skipped. A trailing CR is cut before CRLF is added, so "v=0" and
    // "v=0\r" both become "v=0\r\n". The 30000 ms limit holds for each read, not for the whole
    // text, and output that stops before SDP-END gives the lines read so far.
    std::string line;
    if (!child_.WaitForLine("SDP-BEGIN", &line, 30000)) return "";
    std::string sdp;
    while (child_.ReadLine(&line, 30000) && line != "SDP-END") {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      sdp += line + "\r\n";
    }
    return sdp;
  }
  // "ACCEPTED" or "REFUSED <reason>" (or "NO-AIORTC", or "" on time-out).
  std::string ReadVerdict() {
    // Passes over other output until a verdict comes, so an SDP printed ahead of the verdict would
    // be lost here. The REFUSED test matches a prefix and returns the whole line, which puts the
    // peer's reason into the failure message of the caller's comparison.
    std::string line;
    while (child_.ReadLine(&line, 30000)) {
      if (line == "ACCEPTED" || line.rfind("REFUSED", 0) == 0 ||
          line == "NO-AIORTC")
        return line;
    }
    return "";
  }
  // Closing stdin gives the peer end of file after the SDP, so one peer object can take just one
  // Send.
  void Send(const std::string& sdp) {
    child_.Write(sdp);
    child_.CloseStdin();
  }
  int Wait() { return child_.Wait(30000); }

 private:
  kiv_test::ChildProcess child_;
};

// Tries the import in a separate interpreter. Wait gives a raw wait status, so WIFEXITED has to
// hold before WEXITSTATUS means anything.
bool AiortcAvailable() {
  kiv_test::ChildProcess probe(
      {"/usr/bin/python3", "-c", "import aiortc"}, true);
  const int status = probe.Wait(30000);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Consumes the description: it is destroyed with jdesc on return. A caller that still needs it
// copies it first or finishes its checks before the call. EXPECT is used since ASSERT cannot stand
// in a function that returns a value.
std::string Write(std::unique_ptr<SessionDescription> description,
                  const char* type) {
  webrtc::JsepSessionDescription jdesc(type);
  EXPECT_TRUE(jdesc.Initialize(std::move(description), "4242", "2"));
  return webrtc::WriteSdp(jdesc);
}

// Null when no content has that name. The cast is unchecked, so the name must belong to a media
// section.
const MediaContentDescription* Media(const SessionDescription& sdesc,
                                     const std::string& name) {
  const cricket::SessionContent* content = sdesc.GetContentByName(name);
  return content ? static_cast<const MediaContentDescription*>(
                       content->description.get())
                 : nullptr;
}

class AiortcOfferAnswerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running.
    if (!AiortcAvailable()) GTEST_SKIP() << "python3-aiortc is not installed";
    // Secure mode together with a certificate puts a DTLS fingerprint into the descriptions the
    // factory makes.
    dtls_.set_secure(cricket::SEC_ENABLED);
    dtls_.set_certificate(rtc::RTCCertificate::Create(
        rtc::SSLIdentity::Generate("offer-answer", rtc::KeyParams())));
    factory_.set_add_legacy_streams(false);
    options_.AddSendStream(cricket::MEDIA_TYPE_AUDIO, "mic", "local");
    options_.AddSendStream(cricket::MEDIA_TYPE_VIDEO, "camera", "local");
    options_.receive_video = true;
    options_.bundle = true;
  }

  // The system's transport-cc line carries " v=1" after the URI, which
  // aiortc's extmap reader refuses: the peer is offered the other ones.
  static cricket::FakeChannelManager WithoutTransportCc() {
    // Removes the last entry, so this relies on the transport-cc extension standing at the end of
    // the manager's video list.
    cricket::FakeChannelManager manager;
    manager.video_extensions.pop_back();
    return manager;
  }

  // Members are initialised in this order, and factory_ takes the addresses of the two above it.
  // The extension is therefore already gone when the factory is built, which a change in SetUp
  // would be too late to ensure.
  cricket::FakeChannelManager channel_manager_ = WithoutTransportCc();
  cricket::TransportDescriptionFactory dtls_;
  cricket::MediaSessionDescriptionFactory factory_{&channel_manager_, &dtls_};
  cricket::MediaSessionOptions options_;
};

TEST_F(AiortcOfferAnswerTest, AiortcAcceptsOurOfferAndAnswersInOurTerms) {
  std::unique_ptr<SessionDescription> offer =
      factory_.CreateOffer(options_, nullptr);
  ASSERT_TRUE(offer);
  // Write consumes the offer, while the answer is compared with it further down.
  std::unique_ptr<SessionDescription> offer_copy = offer->Copy();
  AiortcPeer peer("answer");
  peer.Send(Write(std::move(offer), "offer"));
  ASSERT_EQ("ACCEPTED", peer.ReadVerdict());
  const std::string answer_text = peer.ReadSdp();
  ASSERT_FALSE(answer_text.empty());
  EXPECT_EQ(0, peer.Wait());

  webrtc::SdpParseError error;
  auto answer =
      webrtc::CreateSessionDescription("answer", answer_text, &error);
  ASSERT_TRUE(answer) << error.line << ": " << error.description;
  const SessionDescription& ours = *offer_copy;
  const SessionDescription& theirs = *answer->description();
  ASSERT_EQ(2u, theirs.contents().size());
  EXPECT_EQ("audio", theirs.contents()[0].name);
  EXPECT_EQ("video", theirs.contents()[1].name);
  auto* audio = cricket::GetFirstAudioContentDescription(&theirs);
  auto* video = cricket::GetFirstVideoContentDescription(&theirs);
  ASSERT_TRUE(audio && video);
  ASSERT_FALSE(audio->codecs().empty());
  ASSERT_FALSE(video->codecs().empty());
  // An answered codec must match an offered one in both payload type and name: the same name under
  // another number fails, as does the same number with another name.
  for (const auto& codec : audio->codecs()) {
    bool offered = false;
    for (const auto& o : cricket::GetFirstAudioContentDescription(&ours)->codecs())
      offered |= o.id == codec.id && cricket::CodecNamesEq(o.name, codec.name);
    EXPECT_TRUE(offered) << codec.ToString();
  }
  for (const auto& codec : video->codecs()) {
    bool offered = false;
    for (const auto& o : cricket::GetFirstVideoContentDescription(&ours)->codecs())
      offered |= o.id == codec.id && cricket::CodecNamesEq(o.name, codec.name);
    EXPECT_TRUE(offered) << codec.ToString();
  }
  // An answer may leave extensions out, but one it keeps must have the id the offer gave to that
  // URI. The ASSERT stops the test before a null result is dereferenced.
  for (const char* name : {"audio", "video"}) {
    for (const auto& extension : Media(theirs, name)->rtp_header_extensions()) {
      const webrtc::RtpExtension* offered = webrtc::FindRtpExtensionByUri(
          Media(ours, name)->rtp_header_extensions(), extension.uri);
      ASSERT_NE(nullptr, offered) << extension.ToString();
      EXPECT_EQ(offered->id, extension.id) << extension.ToString();
    }
  }
}

TEST_F(AiortcOfferAnswerTest, WeAnswerAiortcsOfferAndAiortcAcceptsIt) {
  // One process plays both halves: it prints its offer, then takes our answer on stdin and judges
  // it.
  AiortcPeer peer("offer");
  const std::string offer_text = peer.ReadSdp();
  ASSERT_FALSE(offer_text.empty());
  webrtc::SdpParseError error;
  auto offer = webrtc::CreateSessionDescription("offer", offer_text, &error);
  ASSERT_TRUE(offer) << error.line << ": " << error.description;

  std::unique_ptr<SessionDescription> answer =
      factory_.CreateAnswer(offer->description(), options_, nullptr);
  ASSERT_TRUE(answer);
  ASSERT_EQ(2u, answer->contents().size());
  for (const cricket::SessionContent& content : answer->contents()) {
    EXPECT_FALSE(content.rejected) << content.name;
    // The address difference is the index of the section, 0 for the first and 1 for the second. It
    // works because contents() is contiguous and the loop variable is a reference; a copy would
    // have an unrelated address.
    EXPECT_EQ(offer->description()->contents()[&content - &answer->contents()[0]].name,
              content.name);
  }
  EXPECT_TRUE(answer->HasGroup(cricket::GROUP_TYPE_BUNDLE));
  // Audio payload types must be equal to match: aiortc's PCMU 0 is the one.
  auto* audio = cricket::GetFirstAudioContentDescription(answer.get());
  ASSERT_EQ(1u, audio->codecs().size());
  EXPECT_EQ(0, audio->codecs()[0].id);
  EXPECT_FALSE(cricket::GetFirstVideoContentDescription(answer.get())
                   ->codecs()
                   .empty());
  // Comes after the checks on the answer, because Write destroys it and the audio pointer points
  // into it.
  peer.Send(Write(std::move(answer), "answer"));
  EXPECT_EQ("ACCEPTED", peer.ReadVerdict());
  EXPECT_EQ(0, peer.Wait());
}

}  // namespace
