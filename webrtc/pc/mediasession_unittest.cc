/*
 * Checks protocol classification, content lookup, session options and the copying of descriptions.
 * Each test builds its own objects, so they share no state and can run in any order.
 */
#include "webrtc/pc/mediasession.h"

#include <gtest/gtest.h>

#include "webrtc/pc/mediasessionoptions.h"

namespace cricket {
namespace {

TEST(MediaSessionTest, ProtocolClasses) {
  // The empty string is RTP only, and the two lower-case rows belong to neither class because both
  // checks are case-sensitive.
  struct Case {
    const char* protocol;
    bool rtp;
    bool sctp;
  } cases[] = {{"", true, false},
               {"RTP/SAVPF", true, false},
               {"UDP/TLS/RTP/SAVPF", true, false},
               {"TCP/TLS/RTP/SAVP", true, false},
               {"SCTP", false, true},
               {"DTLS/SCTP", false, true},
               {"UDP/DTLS/SCTP", false, true},
               {"TCP/DTLS/SCTP", false, true},
               {"dtls/sctp", false, false},
               {"rtp/avp", false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.rtp, IsRtpProtocol(c.protocol)) << c.protocol;
    EXPECT_EQ(c.sctp, IsSctpProtocol(c.protocol)) << c.protocol;
  }
}

TEST(MediaSessionTest, FirstContentLookups) {
  EXPECT_EQ(nullptr, GetFirstAudioContent(nullptr));
  SessionDescription desc;
  desc.AddContent("data", NS_JINGLE_DRAFT_SCTP,
                  std::make_unique<DataContentDescription>());
  // This content and the next stand before the real audio content and must be passed over: "odd"
  // has an audio description under a foreign type, "none" has a known type but no description.
  desc.AddContent("odd", "urn:other", std::make_unique<AudioContentDescription>());
  desc.AddContent("none", NS_JINGLE_RTP, nullptr);
  desc.AddContent("audio", NS_JINGLE_RTP,
                  std::make_unique<AudioContentDescription>());
  // Found as video despite its SCTP type, since the lookup accepts either type for every kind.
  desc.AddContent("video", NS_JINGLE_DRAFT_SCTP,
                  std::make_unique<VideoContentDescription>());
  struct Case {
    const SessionContent* found;
    const char* name;
  } cases[] = {{GetFirstAudioContent(&desc), "audio"},
               {GetFirstVideoContent(&desc), "video"},
               {GetFirstDataContent(&desc), "data"}};
  for (const Case& c : cases) {
    // Stops the test on a miss, before the next line dereferences the pointer.
    ASSERT_NE(nullptr, c.found) << c.name;
    EXPECT_EQ(c.name, c.found->name);
  }
  // Compares pointers: the lookup must return the object the content owns, not a copy.
  EXPECT_EQ(desc.GetContentByName("audio")->description.get(),
            GetFirstAudioContentDescription(&desc));
  EXPECT_NE(nullptr, GetFirstDataContentDescription(&desc));
  EXPECT_NE(nullptr, GetFirstVideoContentDescription(&desc));
}

TEST(MediaSessionOptionsTest, SendStreamsAndKinds) {
  MediaSessionOptions options;
  // With receiving off and no audio stream added, has_audio() has to be false.
  options.receive_audio = false;
  options.AddSendStream(MEDIA_TYPE_VIDEO, "v", "s");
  EXPECT_TRUE(options.has_video());
  EXPECT_FALSE(options.has_audio());
  EXPECT_FALSE(options.has_data());
  EXPECT_EQ(1, options.send_streams[0].simulcast_layers);
  options.AddSendStream(MEDIA_TYPE_DATA, "d", "s");
  // Adding a data stream selects DCT_RTP here, while the second options object shows that a
  // DCT_SCTP chosen earlier is kept.
  EXPECT_EQ(DCT_RTP, options.data_channel_kind);

  MediaSessionOptions sctp;
  sctp.data_channel_kind = DCT_SCTP;
  sctp.AddSendStream(MEDIA_TYPE_DATA, "d", "s");
  EXPECT_EQ(DCT_SCTP, sctp.data_channel_kind);
}

TEST(MediaContentDescriptionTest, CopyCopiesEveryField) {
  AudioContentDescription audio;
  audio.set_bandwidth(64000);
  audio.AddCodec(AudioCodec(111, "opus", 48000, 0, 2));
  audio.set_rtp_header_extensions({webrtc::RtpExtension("urn:a", 1)});
  audio.set_direction(MD_RECVONLY);
  std::unique_ptr<ContentDescription> copy = audio.Copy();
  // Copy() returns the base type, so the cast relies on the audio override having built an
  // AudioContentDescription; copy keeps the ownership.
  auto* copied = static_cast<AudioContentDescription*>(copy.get());
  EXPECT_EQ(64000, copied->bandwidth());
  EXPECT_EQ(audio.codecs(), copied->codecs());
  EXPECT_TRUE(copied->rtp_header_extensions_set());
  EXPECT_EQ(MD_RECVONLY, copied->direction());
  EXPECT_TRUE(copied->has_codecs());
  // A description nobody has configured shows the defaults.
  DataContentDescription data;
  EXPECT_TRUE(data.use_sctpmap());
  EXPECT_FALSE(data.has_codecs());
  EXPECT_EQ(-1, data.bandwidth());
}

}  // namespace
}  // namespace cricket
