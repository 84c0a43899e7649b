#include "webrtc/pc/mediasessionextensions.h"

#include <gtest/gtest.h>

#include "test/support/capturing_log_sink.h"

namespace cricket {
namespace {

using webrtc::RtpExtension;

const char kLevel[] = "urn:ietf:params:rtp-hdrext:ssrc-audio-level";
const char kAbsSendTime[] =
    "http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time";
const char kTiming[] = "http://www.webrtc.org/experiments/rtp-hdrext/video-timing";
const char kOrientation[] = "urn:3gpp:video-orientation";

TEST(HeaderExtensionNegotiationTest, OneIdPerUriAcrossAudioAndVideo) {
  kiv_test::CapturingLogSink log;
  HeaderExtensionBindings bindings;
  RtpHeaderExtensions audio;
  RtpHeaderExtensions video;
  AppendNewHeaderExtensions({RtpExtension(kLevel, 1), RtpExtension(kAbsSendTime, 3)},
                            &audio, &bindings);
  AppendNewHeaderExtensions({RtpExtension(kAbsSendTime, 2),
                             RtpExtension(kOrientation, 1),
                             RtpExtension(kTiming, 15)},
                            &video, &bindings);
  EXPECT_EQ((RtpHeaderExtensions{RtpExtension(kLevel, 1),
                                 RtpExtension(kAbsSendTime, 3)}),
            audio);
  // Same URI: the audio id; a colliding id: 14 downwards; 15 is reserved.
  EXPECT_EQ((RtpHeaderExtensions{RtpExtension(kAbsSendTime, 3),
                                 RtpExtension(kOrientation, 14),
                                 RtpExtension(kTiming, 13)}),
            video);
  EXPECT_EQ(1, log.CountExact("Duplicate id found. Reassigning from 1 to 14"));
  EXPECT_EQ(1, log.CountExact("Reserved id found. Reassigning from 15 to 13"));
}

TEST(HeaderExtensionNegotiationTest, EncryptedCopiesTakeFreeIdsSharedAcrossMedia) {
  HeaderExtensionBindings bindings;
  RtpHeaderExtensions audio;
  RtpHeaderExtensions video;
  AppendNewHeaderExtensions({RtpExtension(kLevel, 1), RtpExtension(kAbsSendTime, 3)},
                            &audio, &bindings);
  AppendNewHeaderExtensions({RtpExtension(kAbsSendTime, 3), RtpExtension(kTiming, 4)},
                            &video, &bindings);
  AppendEncryptedHeaderExtensions(&audio, &bindings);
  AppendEncryptedHeaderExtensions(&video, &bindings);
  EXPECT_EQ((RtpHeaderExtensions{RtpExtension(kLevel, 1),
                                 RtpExtension(kAbsSendTime, 3),
                                 RtpExtension(kLevel, 14, true),
                                 RtpExtension(kAbsSendTime, 13, true)}),
            audio);
  // The timing extension may not be encrypted.
  EXPECT_EQ((RtpHeaderExtensions{RtpExtension(kAbsSendTime, 3),
                                 RtpExtension(kTiming, 4),
                                 RtpExtension(kAbsSendTime, 13, true)}),
            video);
}

TEST(HeaderExtensionNegotiationTest, CurrentIdsStayAndBindVideoToAudio) {
  HeaderExtensionBindings bindings;
  RtpHeaderExtensions audio = {RtpExtension(kLevel, 5),
                               RtpExtension(kLevel, 9, true)};
  RtpHeaderExtensions video = {RtpExtension(kLevel, 7),
                               RtpExtension(kOrientation, 9)};
  AdoptCurrentHeaderExtensions(&audio, &bindings);
  AdoptCurrentHeaderExtensions(&video, &bindings);
  AppendNewHeaderExtensions({RtpExtension(kLevel, 1)}, &audio, &bindings);
  EXPECT_EQ((RtpHeaderExtensions{RtpExtension(kLevel, 5),
                                 RtpExtension(kLevel, 9, true)}),
            audio);
  EXPECT_EQ((RtpHeaderExtensions{RtpExtension(kLevel, 5),
                                 RtpExtension(kOrientation, 14)}),
            video);
}

TEST(HeaderExtensionNegotiationTest, FullRangeDropsTheExtension) {
  kiv_test::CapturingLogSink log;
  HeaderExtensionBindings bindings;
  RtpHeaderExtensions reference;
  for (int id = 1; id <= 14; ++id)
    reference.emplace_back("urn:x:" + std::to_string(id), id);
  reference.emplace_back("urn:x:extra", 3);
  RtpHeaderExtensions offered;
  AppendNewHeaderExtensions(reference, &offered, &bindings);
  EXPECT_EQ(14u, offered.size());
  EXPECT_EQ(nullptr, webrtc::FindRtpExtensionByUri(offered, "urn:x:extra"));
  EXPECT_TRUE(log.Contains("No free id left for 3"));
}

TEST(HeaderExtensionNegotiationTest, AnswerIntersectsWithOfferedIds) {
  const RtpHeaderExtensions local = {RtpExtension(kLevel, 1),
                                     RtpExtension(kAbsSendTime, 3),
                                     RtpExtension(kOrientation, 4)};
  const RtpHeaderExtensions offered = {
      RtpExtension(kAbsSendTime, 10), RtpExtension(kLevel, 6),
      RtpExtension(kLevel, 7, true), RtpExtension(kLevel, 8)};
  EXPECT_EQ((RtpHeaderExtensions{RtpExtension(kLevel, 6),
                                 RtpExtension(kAbsSendTime, 10)}),
            NegotiateAnswerHeaderExtensions(local, offered, false));
  EXPECT_EQ((RtpHeaderExtensions{RtpExtension(kLevel, 7, true),
                                 RtpExtension(kAbsSendTime, 10)}),
            NegotiateAnswerHeaderExtensions(local, offered, true));
  // Only plain versions offered: the last one.
  EXPECT_EQ((RtpHeaderExtensions{RtpExtension(kLevel, 8)}),
            NegotiateAnswerHeaderExtensions(
                {RtpExtension(kLevel, 1)},
                {RtpExtension(kLevel, 6), RtpExtension(kLevel, 8)}, true));
  EXPECT_TRUE(NegotiateAnswerHeaderExtensions({}, offered, true).empty());
}

}  // namespace
}  // namespace cricket
