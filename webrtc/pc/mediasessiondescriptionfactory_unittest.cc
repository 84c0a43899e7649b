/*
 * Checks the offers and answers that MediaSessionDescriptionFactory builds, with a fake channel
 * manager supplying codecs and extensions and transport factories with and without DTLS. Tables
 * cover the outer form: options go in, and Shape and BundleNames flatten the resulting description
 * for comparison with the expected row. Single-scenario tests then look at payload types,
 * extension ids, keys and what a second call keeps from the current description. A factory copies
 * the channel manager's lists when it is built, so a test that edits them must build a new factory
 * afterwards. The answer tests add a peer factory that produces the offers.
 */
#include "webrtc/pc/mediasessiondescriptionfactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "test/support/capturing_log_sink.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/pc/fakechannelmanager.h"
#include "webrtc/pc/mediasession.h"
#include "webrtc/rtc_base/sslidentity.h"

namespace cricket {
namespace {

// The function-local static is generated on the first call and then shared, so the key pair is
// made once per process and the returned reference stays valid between tests.
const rtc::scoped_refptr<rtc::RTCCertificate>& TestCertificate() {
  static const rtc::scoped_refptr<rtc::RTCCertificate> certificate =
      rtc::RTCCertificate::Create(
          rtc::SSLIdentity::Generate("test", rtc::KeyParams()));
  return certificate;
}

// Null when no content has |name|. The cast is unchecked, so the content must hold a media
// description; the result still belongs to |sdesc| and must not outlive it.
const MediaContentDescription* Media(const SessionDescription& sdesc,
                                     const std::string& name) {
  const SessionContent* content = sdesc.GetContentByName(name);
  return content ? static_cast<const MediaContentDescription*>(
                       content->description.get())
                 : nullptr;
}

// Payload types in the order of the description, so a comparison checks codec preference as well
// as membership.
template <class D>
std::vector<int> CodecIds(const D* description) {
  std::vector<int> ids;
  for (const auto& codec : description->codecs()) ids.push_back(codec.id);
  return ids;
}

// One content of a description as the tables compare it.
struct ContentShape {
  std::string name;
  std::string protocol;
  MediaDirection direction;
  bool rejected;
  // True when a transport info exists under the content's own name; the contents rejected in the
  // answer tables have none.
  bool has_transport;

  // Compares all five fields; EXPECT_EQ on vectors of shapes depends on it.
  bool operator==(const ContentShape& o) const {
    return name == o.name && protocol == o.protocol &&
           direction == o.direction && rejected == o.rejected &&
           has_transport == o.has_transport;
  }
};

// Lets gtest print the fields of a shape when a comparison fails, in place of raw bytes.
std::ostream& operator<<(std::ostream& os, const ContentShape& s) {
  return os << "{" << s.name << " " << s.protocol << " " << s.direction << " "
            << s.rejected << " " << s.has_transport << "}";
}

// Keeps the order of the contents, so a description with the right contents in the wrong order
// does not match.
std::vector<ContentShape> Shape(const SessionDescription& sdesc) {
  std::vector<ContentShape> shape;
  for (const SessionContent& content : sdesc.contents()) {
    auto* media =
        static_cast<const MediaContentDescription*>(content.description.get());
    shape.push_back({content.name, media->protocol(), media->direction(),
                     content.rejected,
                     sdesc.GetTransportInfoByName(content.name) != nullptr});
  }
  return shape;
}

// The names in the BUNDLE group, or the single entry "-" when there is no group. The marker keeps
// a missing group distinct from a group that is present but empty.
std::vector<std::string> BundleNames(const SessionDescription& sdesc) {
  const ContentGroup* group = sdesc.GetGroupByName(GROUP_TYPE_BUNDLE);
  return group ? group->content_names() : std::vector<std::string>{"-"};
}

class MediaSessionFactoryTest : public ::testing::Test {
 protected:
  MediaSessionFactoryTest() {
    // The factories are already built at this point and hold only a pointer to |dtls_|, so setting
    // it up here still reaches them.
    dtls_.set_secure(SEC_ENABLED);
    dtls_.set_certificate(TestCertificate());
    // The flag is on by default. Factories built inside a test do not pass through here and have
    // to turn it off themselves.
    for (auto* factory : {&secure_factory_, &plain_factory_})
      factory->set_add_legacy_streams(false);
  }
  ~MediaSessionFactoryTest() override {
    // The setting is static and outlives the test. DtlsRoleFollowsTheBackEnd leaves it at 2, which
    // would change the DTLS role in the answers of later tests.
    webrtc::KivGlobalConfig::connect_to_which_rtc_ = 1;
  }

  // Must stay ahead of the factories: members are built in declaration order, and the factories
  // read these lists in their constructors.
  FakeChannelManager channel_manager_;
  TransportDescriptionFactory dtls_;
  // Left unconfigured, without a certificate: offers made through it use protocols without DTLS,
  // such as RTP/AVPF.
  TransportDescriptionFactory no_dtls_;
  MediaSessionDescriptionFactory secure_factory_{&channel_manager_, &dtls_};
  MediaSessionDescriptionFactory plain_factory_{&channel_manager_, &no_dtls_};
};

// Each row changes default options, picks a factory and states the expected contents. Untouched
// options already receive audio, which is why a receive-only audio content appears unless a row
// clears |receive_audio|. With nothing to send or receive the offer is still non-null, just
// without contents.
TEST_F(MediaSessionFactoryTest, OfferStructures) {
  const char* kDtls = "UDP/TLS/RTP/SAVPF";
  struct Case {
    const char* label;
    std::function<void(MediaSessionOptions*)> setup;
    // Selects the factory: true for the one over DTLS, false for the plain one.
    bool secure;
    // The SDES policy set on the chosen factory before the offer is made.
    SecurePolicy sdes;
    std::vector<ContentShape> contents;
    // As BundleNames returns it, so {"-"} means that no group is expected.
    std::vector<std::string> bundle;
  } cases[] = {
      {"default", [](MediaSessionOptions*) {}, true, SEC_DISABLED,
       {{"audio", kDtls, MD_RECVONLY, false, true}}, {"-"}},
      {"video send only",
       [](MediaSessionOptions* o) {
         // Video is sent but |receive_video| stays false, hence send-only; audio remains from the
         // defaults.
         o->AddSendStream(MEDIA_TYPE_VIDEO, "v", "s");
       },
       true, SEC_DISABLED,
       {{"audio", kDtls, MD_RECVONLY, false, true},
        {"video", kDtls, MD_SENDONLY, false, true}},
       {"-"}},
      {"both with bundle",
       [](MediaSessionOptions* o) {
         // Together with the default |receive_audio| this makes audio send-and-receive, while
         // video, received without a stream, becomes receive-only.
         o->AddSendStream(MEDIA_TYPE_AUDIO, "a", "s");
         o->receive_video = true;
         o->bundle = true;
       },
       true, SEC_DISABLED,
       {{"audio", kDtls, MD_SENDRECV, false, true},
        {"video", kDtls, MD_RECVONLY, false, true}},
       {"audio", "video"}},
      {"audio not received, sent",
       [](MediaSessionOptions* o) {
         o->receive_audio = false;
         o->AddSendStream(MEDIA_TYPE_AUDIO, "a", "s");
       },
       true, SEC_DISABLED, {{"audio", kDtls, MD_SENDONLY, false, true}}, {"-"}},
      {"sctp alone bundled",
       [](MediaSessionOptions* o) {
         o->receive_audio = false;
         o->data_channel_kind = DCT_SCTP;
         // A group is expected even for a single content, here holding just "data".
         o->bundle = true;
       },
       true, SEC_DISABLED, {{"data", "DTLS/SCTP", MD_SENDRECV, false, true}},
       {"data"}},
      {"rtp data",
       [](MediaSessionOptions* o) {
         o->receive_audio = false;
         o->data_channel_kind = DCT_RTP;
       },
       true, SEC_DISABLED, {{"data", kDtls, MD_SENDRECV, false, true}}, {"-"}},
      {"nothing", [](MediaSessionOptions* o) { o->receive_audio = false; },
       true, SEC_DISABLED, {}, {"-"}},
      {"plain rtp", [](MediaSessionOptions*) {}, false, SEC_DISABLED,
       {{"audio", "RTP/AVPF", MD_RECVONLY, false, true}}, {"-"}},
      {"plain sctp",
       [](MediaSessionOptions* o) { o->data_channel_kind = DCT_SCTP; }, false,
       SEC_DISABLED,
       {{"audio", "RTP/AVPF", MD_RECVONLY, false, true},
        {"data", "SCTP", MD_SENDRECV, false, true}},
       {"-"}},
      {"sdes required",
       [](MediaSessionOptions* o) { o->receive_video = true; }, false,
       SEC_REQUIRED,
       {{"audio", "RTP/SAVPF", MD_RECVONLY, false, true},
        {"video", "RTP/SAVPF", MD_RECVONLY, false, true}},
       {"-"}},
      {"sdes beside dtls is refused", [](MediaSessionOptions*) {}, true,
       SEC_ENABLED, {{"audio", kDtls, MD_RECVONLY, false, true}}, {"-"}},
  };
  for (const Case& c : cases) {
    MediaSessionOptions options;
    c.setup(&options);
    MediaSessionDescriptionFactory& factory =
        c.secure ? secure_factory_ : plain_factory_;
    // The two factories are shared by all rows, so the policy has to be set for each row.
    factory.set_secure(c.sdes);
    auto offer = factory.CreateOffer(options, nullptr);
    ASSERT_TRUE(offer) << c.label;
    EXPECT_EQ(c.contents, Shape(*offer)) << c.label;
    EXPECT_EQ(c.bundle, BundleNames(*offer)) << c.label;
    for (const SessionContent& content : offer->contents()) {
      auto* media =
          static_cast<const MediaContentDescription*>(content.description.get());
      // Only the SEC_REQUIRED row expects crypto lines. The SEC_ENABLED row runs over DTLS, so for
      // it the comparison is false and the crypto list must be empty.
      EXPECT_EQ(c.sdes == SEC_REQUIRED, !media->cryptos().empty()) << c.label;
      // SCTP contents carry a different content type from RTP ones; data over RTP counts as RTP
      // here.
      EXPECT_EQ(IsSctpProtocol(media->protocol()) ? NS_JINGLE_DRAFT_SCTP
                                                  : NS_JINGLE_RTP,
                content.type);
    }
    factory.set_secure(SEC_DISABLED);
  }
}

TEST_F(MediaSessionFactoryTest, OfferCodecsExtensionsAndVad) {
  MediaSessionOptions options;
  options.receive_video = true;
  options.data_channel_kind = DCT_RTP;
  auto offer = secure_factory_.CreateOffer(options, nullptr);
  ASSERT_TRUE(offer);
  auto* audio = GetFirstAudioContentDescription(offer.get());
  auto* video = GetFirstVideoContentDescription(offer.get());
  auto* data = GetFirstDataContentDescription(offer.get());
  // Receiving only: the receive list.
  EXPECT_EQ((std::vector<int>{111, 103, 0, 13}), CodecIds(audio));
  // rsfec 111 collides with opus: 126, as 127 is the audio RED's that the
  // provider adds later; the RTX codecs come last.
  EXPECT_EQ((std::vector<int>{96, 100, 102, 126, 97, 101}), CodecIds(video));
  // Index 5 is payload type 101, the second RTX codec; its "apt" parameter names 100, the codec it
  // retransmits.
  EXPECT_EQ("100", video->codecs()[5].params.at("apt"));
  EXPECT_EQ((std::vector<int>{109}), CodecIds(data));
  EXPECT_TRUE(video->rtcp_reduced_size());
  EXPECT_TRUE(audio->rtcp_mux());
  using webrtc::RtpExtension;
  EXPECT_EQ((std::vector<RtpExtension>{
                RtpExtension(RtpExtension::kAudioLevelUri, 1),
                RtpExtension(RtpExtension::kAbsSendTimeUri, 3)}),
            audio->rtp_header_extensions());
  // The same id that abs-send-time has in the audio list above.
  EXPECT_EQ(3, video->rtp_header_extensions()[0].id);
  EXPECT_TRUE(data->rtp_header_extensions().empty());
  EXPECT_EQ(30720, data->bandwidth());

  // With voice activity detection off, comfort noise must disappear. The first offer listed it as
  // 13; a second entry, 105 in lower case, is added to both lists, so a filter that looked at type
  // 13 or at an upper-case name alone would leave 105 behind and fail the test.
  options.voice_activity_detection = false;
  channel_manager_.audio_send_codecs.push_back(AudioCodec(105, "cn", 16000, 0, 1));
  channel_manager_.audio_receive_codecs.push_back(AudioCodec(105, "cn", 16000, 0, 1));
  // Built after the lists were edited; |secure_factory_| still holds the old copies.
  MediaSessionDescriptionFactory factory(&channel_manager_, &dtls_);
  factory.set_add_legacy_streams(false);
  auto no_cn = factory.CreateOffer(options, nullptr);
  EXPECT_EQ((std::vector<int>{111, 103, 0}),
            CodecIds(GetFirstAudioContentDescription(no_cn.get())));
  // Sending and receiving: the receive codecs that match a send codec.
  options.AddSendStream(MEDIA_TYPE_AUDIO, "a", "s");
  auto sendrecv = factory.CreateOffer(options, nullptr);
  // 103 was in the receive-only list but has no matching send codec, so it drops out once audio is
  // also sent. Comfort noise stays out because the option is still false.
  EXPECT_EQ((std::vector<int>{111, 0}),
            CodecIds(GetFirstAudioContentDescription(sendrecv.get())));
}

// A renegotiation must not renumber or rekey what is already in use, even after the supported
// codecs have changed.
TEST_F(MediaSessionFactoryTest, SecondOfferKeepsTypesSsrcsAndCredentials) {
  MediaSessionOptions options;
  options.AddSendStream(MEDIA_TYPE_VIDEO, "v", "s");
  options.AddSendStream(MEDIA_TYPE_AUDIO, "a", "s");
  auto first = secure_factory_.CreateOffer(options, nullptr);
  ASSERT_TRUE(first);

  // VP9 goes to the front of the supported list, yet the second offer must put it last: codecs of
  // the current description come first in their old order, and new ones follow.
  channel_manager_.video_codecs.insert(channel_manager_.video_codecs.begin(),
                                       VideoCodec(98, "VP9"));
  MediaSessionDescriptionFactory factory(&channel_manager_, &dtls_);
  auto second = factory.CreateOffer(options, first.get());
  ASSERT_TRUE(second);
  auto ids = CodecIds(GetFirstVideoContentDescription(first.get()));
  ids.push_back(98);
  EXPECT_EQ(ids, CodecIds(GetFirstVideoContentDescription(second.get())));
  for (const char* name : {"audio", "video"}) {
    // Stream equality includes the SSRCs, so this fails if the second offer draws new ones.
    EXPECT_EQ(Media(*first, name)->streams(), Media(*second, name)->streams());
    EXPECT_EQ(Media(*first, name)->rtp_header_extensions(),
              Media(*second, name)->rtp_header_extensions());
    // A changed ICE password would signal an ICE restart to the remote side.
    EXPECT_EQ(first->GetTransportInfoByName(name)->description.ice_pwd,
              second->GetTransportInfoByName(name)->description.ice_pwd);
  }
  // A video stream with rtx: a "FID" group; SSRCs unique across contents.
  const StreamParams& video_stream = Media(*first, "video")->streams()[0];
  // One SSRC for the media and one for its retransmissions.
  EXPECT_EQ(2u, video_stream.ssrcs.size());
  EXPECT_FALSE(video_stream.has_ssrc(Media(*first, "audio")->streams()[0].ssrcs[0]));
}

TEST_F(MediaSessionFactoryTest, OfferFollowsTheCurrentDescription) {
  MediaSessionOptions options;
  options.receive_video = true;
  secure_factory_.set_enable_encrypted_rtp_header_extensions(true);
  auto first = secure_factory_.CreateOffer(options, nullptr);
  ASSERT_TRUE(first);
  // Encrypted copies only in a first offer: audio level and abs-send-time.
  EXPECT_EQ(4u, Media(*first, "audio")->rtp_header_extensions().size());

  // A copy, so that |first| stays unchanged for the comparison below.
  std::unique_ptr<SessionDescription> current = first->Copy();
  // Only the contents are reversed, not the transport infos. Audio therefore moves to
  // contents()[1] but remains at transport_infos()[0], which explains the different indexes in the
  // two renames. Both must say "mic", since a transport info is matched to its content by name.
  std::reverse(current->contents().begin(), current->contents().end());
  current->contents()[1].name = "mic";
  current->transport_infos()[0].content_name = "mic";
  auto offer = secure_factory_.CreateOffer(options, current.get());
  ASSERT_TRUE(offer);
  ASSERT_EQ(2u, offer->contents().size());
  EXPECT_EQ("video", offer->contents()[0].name);
  EXPECT_EQ("mic", offer->contents()[1].name);
  // Still the same four entries: the new offer takes them over with their ids instead of adding
  // further encrypted copies.
  EXPECT_EQ(Media(*first, "audio")->rtp_header_extensions(),
            Media(*offer, "mic")->rtp_header_extensions());

  // An SCTP data content keeps the data channel SCTP.
  auto data_current = std::make_unique<SessionDescription>();
  auto sctp = std::make_unique<DataContentDescription>();
  sctp->set_protocol("UDP/DTLS/SCTP");
  data_current->AddContent("dc", NS_JINGLE_DRAFT_SCTP, std::move(sctp));
  MediaSessionOptions rtp_data;
  rtp_data.receive_audio = false;
  rtp_data.data_channel_kind = DCT_RTP;
  auto data_offer = plain_factory_.CreateOffer(rtp_data, data_current.get());
  ASSERT_TRUE(data_offer);
  EXPECT_EQ((std::vector<ContentShape>{{"dc", "SCTP", MD_SENDRECV, false, true}}),
            Shape(*data_offer));
  // 108 is the SCTP data codec here; the RTP data offer in the codec test carried 109 instead.
  EXPECT_EQ((std::vector<int>{108}), CodecIds(GetFirstDataContentDescription(data_offer.get())));
}

// More than one audio content in the current description makes the whole offer null rather than
// dropping the surplus one.
TEST_F(MediaSessionFactoryTest, OfferFailsOnTwoCurrentAudioContents) {
  kiv_test::CapturingLogSink log;
  auto current = std::make_unique<SessionDescription>();
  current->AddContent("a1", NS_JINGLE_RTP, std::make_unique<AudioContentDescription>());
  current->AddContent("a2", NS_JINGLE_RTP, std::make_unique<AudioContentDescription>());
  EXPECT_EQ(nullptr, secure_factory_.CreateOffer(MediaSessionOptions(), current.get()));
  // The message names the first audio content, a1, although a2 is the surplus one.
  EXPECT_EQ(1, log.CountExact("Failed to AddTransportOffer, content name=a1"));

  // A null transport factory is a permitted argument, but each offer then fails, even a first one
  // with default options.
  MediaSessionDescriptionFactory without_transport(&channel_manager_, nullptr);
  EXPECT_EQ(nullptr, without_transport.CreateOffer(MediaSessionOptions(), nullptr));
}

TEST_F(MediaSessionFactoryTest, SdesOfferKeepsCurrentCryptoAndBundlesOnCommonSuite) {
  // Must exist before set_secure(), which itself logs the line checked next.
  kiv_test::CapturingLogSink log;
  plain_factory_.set_secure(SEC_REQUIRED);
  EXPECT_TRUE(log.Contains("the SRTP keys travel in the session description"));
  MediaSessionOptions options;
  options.receive_video = true;
  auto first = plain_factory_.CreateOffer(options, nullptr);
  ASSERT_TRUE(first);
  // Without BUNDLE, audio offers two suites, with the 32-bit tag variant first.
  ASSERT_EQ(2u, Media(*first, "audio")->cryptos().size());
  EXPECT_EQ("AES_CM_128_HMAC_SHA1_32", Media(*first, "audio")->cryptos()[0].cipher_suite);
  auto second = plain_factory_.CreateOffer(options, first.get());
  // Newly generated keys would differ, so equality shows that those of the current description
  // were reused.
  EXPECT_EQ(Media(*first, "audio")->cryptos(), Media(*second, "audio")->cryptos());

  // Bundled contents share one transport and so need the same keys. Audio loses its _32 line, and
  // both contents are left with the single _80 line, tag 1.
  options.bundle = true;
  auto bundled = plain_factory_.CreateOffer(options, nullptr);
  ASSERT_TRUE(bundled);
  for (const char* name : {"audio", "video"}) {
    ASSERT_EQ(1u, Media(*bundled, name)->cryptos().size()) << name;
    EXPECT_EQ(1, Media(*bundled, name)->cryptos()[0].tag);
    EXPECT_EQ("AES_CM_128_HMAC_SHA1_80", Media(*bundled, name)->cryptos()[0].cipher_suite);
  }
  EXPECT_EQ(Media(*bundled, "audio")->cryptos(), Media(*bundled, "video")->cryptos());
  // Covers every line captured since the start of the test: neither the "inline:" prefix nor the
  // key itself may be logged. substr(7) cuts off that seven-character prefix, so a key logged
  // without it is found as well.
  for (const std::string& line : log.lines()) {
    EXPECT_EQ(std::string::npos, line.find("inline:")) << line;
    EXPECT_EQ(std::string::npos,
              line.find(Media(*bundled, "audio")->cryptos()[0].key_params.substr(7)))
        << line;
  }
}

// Adds the remote side: |peer_| makes the offers, and the factories of the base class answer them.
// Both sides use the same channel manager and certificate but separate DTLS transport factories.
class MediaSessionAnswerTest : public MediaSessionFactoryTest {
 protected:
  // An offer of audio and video, both sent and received, bundled.
  std::unique_ptr<SessionDescription> PeerOffer(bool bundle) {
    // Audio needs no |receive_audio| here because the default already receives it.
    MediaSessionOptions options;
    options.AddSendStream(MEDIA_TYPE_AUDIO, "a", "s");
    options.AddSendStream(MEDIA_TYPE_VIDEO, "v", "s");
    options.receive_video = true;
    options.bundle = bundle;
    return peer_.CreateOffer(options, nullptr);
  }

  TransportDescriptionFactory peer_dtls_;
  // Declared after |peer_dtls_|, whose address it keeps; SetUp() configures that object later,
  // before the test body makes an offer.
  MediaSessionDescriptionFactory peer_{&channel_manager_, &peer_dtls_};
  void SetUp() override {
    peer_dtls_.set_secure(SEC_ENABLED);
    peer_dtls_.set_certificate(TestCertificate());
  }
};

// An answer has one content per offered content, in the offer's order. One that is not wanted
// stays in its place as rejected and inactive, without a transport info and outside the BUNDLE
// group.
TEST_F(MediaSessionAnswerTest, AnswerStructures) {
  const char* kDtls = "UDP/TLS/RTP/SAVPF";
  struct Case {
    const char* label;
    // Whether the offer is bundled. The answer is grouped only if its own options ask for it too,
    // as the row "no bundle asked" shows.
    bool bundle;
    std::function<void(MediaSessionOptions*)> setup;
    std::vector<ContentShape> contents;
    std::vector<std::string> group;
    // A message that must be logged exactly once, or null to skip the check.
    const char* log;
  } cases[] = {
      {"video not wanted", true, [](MediaSessionOptions* o) { o->bundle = true; },
       {{"audio", kDtls, MD_RECVONLY, false, true},
        {"video", kDtls, MD_INACTIVE, true, false}},
       {"audio"}, "Video is not supported in the answer."},
      {"both bundled", true,
       [](MediaSessionOptions* o) {
         // No audio stream is added, so audio is answered receive-only although the peer offered
         // both directions.
         o->bundle = true;
         o->receive_video = true;
         o->AddSendStream(MEDIA_TYPE_VIDEO, "v", "s");
       },
       {{"audio", kDtls, MD_RECVONLY, false, true},
        {"video", kDtls, MD_SENDRECV, false, true}},
       {"audio", "video"}, nullptr},
      {"no bundle asked", true,
       [](MediaSessionOptions* o) { o->receive_video = true; },
       {{"audio", kDtls, MD_RECVONLY, false, true},
        {"video", kDtls, MD_RECVONLY, false, true}},
       {"-"}, nullptr},
      {"no audio", false,
       [](MediaSessionOptions* o) {
         // Audio is now neither received nor sent, so the offered content is rejected.
         o->receive_audio = false;
         o->receive_video = true;
       },
       {{"audio", kDtls, MD_INACTIVE, true, false},
        {"video", kDtls, MD_RECVONLY, false, true}},
       {"-"}, "Audio is not supported in the answer."},
  };
  for (const Case& c : cases) {
    // One sink per row, so the counts do not include messages of earlier rows.
    kiv_test::CapturingLogSink log;
    MediaSessionOptions options;
    c.setup(&options);
    auto offer = PeerOffer(c.bundle);
    auto answer = secure_factory_.CreateAnswer(offer.get(), options, nullptr);
    ASSERT_TRUE(answer) << c.label;
    EXPECT_EQ(c.contents, Shape(*answer)) << c.label;
    EXPECT_EQ(c.group, BundleNames(*answer)) << c.label;
    if (c.log) EXPECT_EQ(1, log.CountExact(c.log)) << c.label;
    // True only for the row that bundles both contents; {"audio"} and {"-"} have size 1. Contents
    // in one group run over a single transport, so ICE credentials and DTLS role must agree.
    if (c.group.size() == 2) {
      const auto& audio = answer->GetTransportInfoByName("audio")->description;
      const auto& video = answer->GetTransportInfoByName("video")->description;
      EXPECT_EQ(audio.ice_ufrag, video.ice_ufrag);
      EXPECT_EQ(audio.ice_pwd, video.ice_pwd);
      EXPECT_EQ(audio.connection_role, video.connection_role);
    }
  }
}

TEST_F(MediaSessionAnswerTest, AnswerNegotiatesCodecsAndExtensionsAgainstTheOffer) {
  // |peer_| copied the lists when it was built, so the edits below affect only the answering
  // factory.
  auto offer = PeerOffer(false);
  MediaSessionOptions options;
  options.receive_video = true;
  // Our own lists differ: the offer's payload types and ids win.
  channel_manager_.video_codecs = {VideoCodec(120, "vp8"), FakeChannelManager::Rtx(121, 120)};
  channel_manager_.video_extensions = {webrtc::RtpExtension(
      webrtc::RtpExtension::kVideoRotationUri, 9)};
  MediaSessionDescriptionFactory factory(&channel_manager_, &dtls_);
  factory.set_add_legacy_streams(false);
  auto answer = factory.CreateAnswer(offer.get(), options, nullptr);
  ASSERT_TRUE(answer);
  auto* video = GetFirstVideoContentDescription(answer.get());
  // Our 120 is matched to the offered 96 despite the lower-case name, and our RTX 121 to 97. The
  // "apt" value must follow, from 120 to 96, or the retransmissions would refer to a payload type
  // that was never negotiated.
  EXPECT_EQ((std::vector<int>{96, 97}), CodecIds(video));
  EXPECT_EQ("96", video->codecs()[1].params.at("apt"));
  ASSERT_EQ(1u, video->rtp_header_extensions().size());
  // The offer's id for video rotation, not our 9. It is also the single extension left, since our
  // list holds no other.
  EXPECT_EQ(4, video->rtp_header_extensions()[0].id);
  EXPECT_EQ(-1, video->bandwidth());
  EXPECT_TRUE(video->rtcp_reduced_size());
}

TEST_F(MediaSessionAnswerTest, SendOnlyOfferIsAnsweredReceiveOnlyFromTheReceiveList) {
  auto offer = std::make_unique<SessionDescription>();
  auto audio = std::make_unique<AudioContentDescription>();
  audio->set_codecs({AudioCodec(111, "opus", 48000, 0, 2),
                     AudioCodec(103, "ISAC", 16000, 0, 1),
                     AudioCodec(0, "PCMU", 8000, 0, 1)});
  audio->set_protocol("RTP/AVPF");
  // A send-only offer leaves the answer only the receiving side. 103 shows which list is used: it
  // is in the receive list but not in the send-and-receive one.
  audio->set_direction(MD_SENDONLY);
  offer->AddContent("0", NS_JINGLE_RTP, std::move(audio));
  // An empty transport description has no fingerprint, so this offer does not do DTLS.
  offer->AddTransportInfo(TransportInfo("0", TransportDescription()));
  auto answer = secure_factory_.CreateAnswer(offer.get(), MediaSessionOptions(), nullptr);
  ASSERT_TRUE(answer);
  EXPECT_EQ((std::vector<ContentShape>{{"0", "RTP/AVPF", MD_RECVONLY, false, true}}),
            Shape(*answer));
  EXPECT_EQ((std::vector<int>{111, 103, 0}),
            CodecIds(GetFirstAudioContentDescription(answer.get())));
  // The answering factory has a certificate, but adds no fingerprint when the offer came without
  // one.
  EXPECT_EQ(nullptr, answer->GetTransportInfoByName("0")->description.identity_fingerprint);

  // The DTLS-less offer's protocol needs DTLS: rejected.
  static_cast<MediaContentDescription*>(offer->contents()[0].description.get())
      ->set_protocol("UDP/TLS/RTP/SAVPF");
  auto rejected = secure_factory_.CreateAnswer(offer.get(), MediaSessionOptions(), nullptr);
  ASSERT_TRUE(rejected);
  EXPECT_TRUE(rejected->contents()[0].rejected);
  // The protocol becomes acceptable again, but the offer now marks the content as rejected, and an
  // answer must not revive it.
  offer->contents()[0].rejected = true;
  static_cast<MediaContentDescription*>(offer->contents()[0].description.get())
      ->set_protocol("RTP/AVPF");
  auto still_rejected =
      secure_factory_.CreateAnswer(offer.get(), MediaSessionOptions(), nullptr);
  EXPECT_TRUE(still_rejected->contents()[0].rejected);
}

// The role in the answer depends on a global setting: 1 gives passive, 2 gives active. The same
// offer serves both cases, so nothing else differs.
TEST_F(MediaSessionAnswerTest, DtlsRoleFollowsTheBackEnd) {
  auto offer = PeerOffer(false);
  struct Case {
    int backend;
    ConnectionRole role;
  } cases[] = {{1, CONNECTIONROLE_PASSIVE}, {2, CONNECTIONROLE_ACTIVE}};
  for (const Case& c : cases) {
    webrtc::KivGlobalConfig::connect_to_which_rtc_ = c.backend;
    auto answer = secure_factory_.CreateAnswer(offer.get(), MediaSessionOptions(), nullptr);
    ASSERT_TRUE(answer);
    EXPECT_EQ(c.role, answer->GetTransportInfoByName("audio")->description.connection_role);
  }
}

TEST_F(MediaSessionAnswerTest, TwoAudioContentsFailTheAnswer) {
  kiv_test::CapturingLogSink log;
  auto offer = PeerOffer(false);
  // The duplicate has valid audio contents but a new name and no transport info of its own.
  offer->AddContent("audio2", NS_JINGLE_RTP,
                    offer->contents()[0].description->Copy());
  EXPECT_EQ(nullptr, secure_factory_.CreateAnswer(offer.get(), MediaSessionOptions(), nullptr));
  // As with offers, the message names the first audio content, not the added "audio2".
  EXPECT_EQ(1, log.CountExact("Failed to AddTransportAnswer, content name=audio"));
  EXPECT_EQ(nullptr, secure_factory_.CreateAnswer(nullptr, MediaSessionOptions(), nullptr));
}

TEST_F(MediaSessionAnswerTest, SdesAnswerSelectsAndKeepsItsKey) {
  // Uses the same transport factory as |plain_factory_|, so neither side has DTLS and SDES is what
  // protects the media.
  MediaSessionDescriptionFactory sdes_peer(&channel_manager_, &no_dtls_);
  sdes_peer.set_secure(SEC_REQUIRED);
  MediaSessionOptions options;
  options.bundle = true;
  options.receive_video = true;
  auto offer = sdes_peer.CreateOffer(options, nullptr);
  ASSERT_TRUE(offer);
  plain_factory_.set_secure(SEC_REQUIRED);
  auto answer = plain_factory_.CreateAnswer(offer.get(), options, nullptr);
  ASSERT_TRUE(answer);
  const auto& cryptos = Media(*answer, "audio")->cryptos();
  // The answer selects exactly one crypto line. The bundled offer held just the _80 suite, and
  // both contents share its key.
  ASSERT_EQ(1u, cryptos.size());
  EXPECT_EQ("AES_CM_128_HMAC_SHA1_80", cryptos[0].cipher_suite);
  EXPECT_EQ(cryptos, Media(*answer, "video")->cryptos());
  // With the previous answer as the current description the key is kept instead of generated anew.
  auto again = plain_factory_.CreateAnswer(offer.get(), options, answer.get());
  EXPECT_EQ(cryptos, Media(*again, "audio")->cryptos());

  CryptoOptions gcm;
  gcm.enable_gcm_suites = true;
  auto* audio = static_cast<MediaContentDescription*>(
      offer->contents()[0].description.get());
  // Audio now offers a single GCM suite and nothing else. As SDES is required, the whole answer is
  // null; audio is not merely rejected while video goes on.
  audio->set_cryptos({CryptoParams(0, "AEAD_AES_128_GCM", "inline:x", "")});
  EXPECT_EQ(nullptr, plain_factory_.CreateAnswer(offer.get(), options, nullptr));
}

// Protocols naming TLS or DTLS need a secure transport, while plain RTP passes over either kind.
// SCTP forms are for data only, and bare "SCTP" is refused over a secure transport. An empty
// protocol is accepted, and matching is case-sensitive: "rtp/avpf" fails.
TEST(MediaProtocolTest, AcceptableProtocols) {
  struct Case {
    MediaType media;
    const char* protocol;
    // Whether the transport has DTLS.
    bool secure;
    bool accepted;
  } cases[] = {
      {MEDIA_TYPE_AUDIO, "", false, true},
      {MEDIA_TYPE_AUDIO, "RTP/AVPF", true, true},
      {MEDIA_TYPE_AUDIO, "RTP/SAVP", false, true},
      {MEDIA_TYPE_AUDIO, "UDP/TLS/RTP/SAVPF", true, true},
      {MEDIA_TYPE_VIDEO, "TCP/TLS/RTP/SAVP", true, true},
      {MEDIA_TYPE_VIDEO, "UDP/TLS/RTP/SAVPF", false, false},
      {MEDIA_TYPE_AUDIO, "DTLS/SCTP", true, false},
      {MEDIA_TYPE_DATA, "DTLS/SCTP", true, true},
      {MEDIA_TYPE_DATA, "UDP/DTLS/SCTP", true, true},
      {MEDIA_TYPE_DATA, "UDP/DTLS/SCTP", false, false},
      {MEDIA_TYPE_DATA, "SCTP", false, true},
      {MEDIA_TYPE_DATA, "SCTP", true, false},
      {MEDIA_TYPE_DATA, "UDP/TLS/RTP/SAVPF", true, true},
      {MEDIA_TYPE_DATA, "RTP/AVP", false, true},
      {MEDIA_TYPE_VIDEO, "rtp/avpf", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.accepted, IsMediaProtocolAcceptable(c.media, c.protocol, c.secure))
        << c.media << " " << c.protocol << " " << c.secure;
  }
}

}  // namespace
}  // namespace cricket
