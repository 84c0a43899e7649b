/*
 * Exercises RtpHeaderExtensionMap and StringToRtpExtensionType through their public calls,
 * checking return values and both lookup directions, GetType and GetId. The tests of refused
 * registrations install a CapturingLogSink before the map acts and match the logged text, so
 * rewording a message in the map breaks them. Each test builds its own map, so no binding carries
 * over.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension_map.h"

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/api/rtpparameters.h"

namespace webrtc {
namespace {

TEST(RtpHeaderExtensionMapTest, RegistersValidIdsOnly) {
  kiv_test::CapturingLogSink log;
  RtpHeaderExtensionMap map;
  // Ids 0 and 16 sit just outside the valid range at either end; 15 below is the highest accepted.
  EXPECT_FALSE(map.RegisterByType(0, kRtpExtensionAudioLevel));
  EXPECT_FALSE(map.RegisterByType(16, kRtpExtensionAudioLevel));
  EXPECT_EQ(2, log.Count("with invalid id:"));
  EXPECT_EQ(1, log.CountExact(std::string("Failed to register extension uri:'") +
                              RtpExtension::kAudioLevelUri + "' with invalid id:16."));
  EXPECT_TRUE(map.RegisterByType(15, kRtpExtensionAudioLevel));
  EXPECT_EQ(kRtpExtensionAudioLevel, map.GetType(15));
  EXPECT_EQ(15, map.GetId(kRtpExtensionAudioLevel));
  // Id 3 is free and in range, so the refusal comes from the type alone, which IsKnownType rejects
  // before anything is logged.
  EXPECT_FALSE(map.RegisterByType(3, kRtpExtensionNone));
  EXPECT_FALSE(map.RegisterByType(3, kRtpExtensionNumberOfExtensions));
}

TEST(RtpHeaderExtensionMapTest, ReregistersTheSameTypeAndRefusesAnother) {
  kiv_test::CapturingLogSink log;
  RtpHeaderExtensionMap map;
  EXPECT_TRUE(map.RegisterByType(5, kRtpExtensionTransportSequenceNumber));
  EXPECT_TRUE(map.RegisterByType(5, kRtpExtensionTransportSequenceNumber));
  EXPECT_TRUE(log.Contains("Reregistering extension uri:'"));
  EXPECT_FALSE(map.RegisterByType(5, kRtpExtensionAbsoluteSendTime));
  // The bound type prints as a number because types_ holds int32_t; this 5 is the transport
  // sequence number type and only happens to equal the id.
  EXPECT_EQ(1, log.CountExact(std::string("Failed to register extension uri:'") +
                              RtpExtension::kAbsSendTimeUri +
                              "', id:5. Id already in use by extension type 5"));
  EXPECT_FALSE(map.IsRegistered(kRtpExtensionAbsoluteSendTime));
  EXPECT_EQ(kRtpExtensionTransportSequenceNumber, map.GetType(5));
}

TEST(RtpHeaderExtensionMapTest, RegistersByUriAndSkipsUnknownOnes) {
  kiv_test::CapturingLogSink log;
  // Registration runs inside the constructor, hence the sink is declared first. The unknown URI at
  // id 3 must not stop the entries after it.
  RtpHeaderExtensionMap map({{RtpExtension::kPictureIdUri, 12},
                             {"urn:ietf:params:rtp-hdrext:sdes:mid", 3},
                             {RtpExtension::kMediaExtensionDataUri,
                              RtpExtension::kMediaExtensionDataDefaultId},
                             {RtpExtension::kRtpStreamIdUri, 4}});
  EXPECT_EQ(1, log.CountExact("Unknown extension uri:'urn:ietf:params:rtp-hdrext:sdes:mid', id: 3."));
  EXPECT_EQ(12, map.GetId(kRtpExtensionPictureId));
  EXPECT_EQ(14, map.GetId(kRtpExtensionMediaExtensionData));
  EXPECT_EQ(kRtpExtensionRtpStreamId, map.GetType(4));
  EXPECT_EQ(kRtpExtensionNone, map.GetType(3));
  // Deregistering has to clear both arrays, so both lookups are checked afterwards.
  map.Deregister(kRtpExtensionPictureId);
  EXPECT_EQ(kRtpExtensionNone, map.GetType(12));
  EXPECT_FALSE(map.IsRegistered(kRtpExtensionPictureId));
}

// A second id does not release the first: both still resolve to the type, while GetId reports the
// newer one.
TEST(RtpHeaderExtensionMapTest, TypeRegisteredTwiceKeepsBothIds) {
  RtpHeaderExtensionMap map;
  ASSERT_TRUE(map.RegisterByType(1, kRtpExtensionAudioLevel));
  ASSERT_TRUE(map.RegisterByType(2, kRtpExtensionAudioLevel));
  EXPECT_EQ(2, map.GetId(kRtpExtensionAudioLevel));
  EXPECT_EQ(kRtpExtensionAudioLevel, map.GetType(1));
}

TEST(RtpHeaderExtensionMapTest, CountsTheHeaderBytesOfRegisteredExtensions) {
  RtpHeaderExtensionMap map;
  const std::vector<std::pair<RTPExtensionType, size_t>> wanted = {
      {kRtpExtensionAbsoluteSendTime, 3}, {kRtpExtensionTransportSequenceNumber, 2},
      {kRtpExtensionAudioLevel, 1}};
  // With nothing bound, not even the 4-byte block header is counted.
  EXPECT_EQ(0u, map.GetTotalLengthInBytes(wanted));
  map.RegisterByType(2, kRtpExtensionAbsoluteSendTime);
  map.RegisterByType(3, kRtpExtensionTransportSequenceNumber);
  // Audio level is not bound yet and adds nothing: 4 + 4 + 3 = 11, rounded up to 12.
  EXPECT_EQ(12u, map.GetTotalLengthInBytes(wanted));
  map.RegisterByType(4, kRtpExtensionAudioLevel);
  EXPECT_EQ(16u, map.GetTotalLengthInBytes(wanted));  // 4 + 4 + 3 + 2, to whole words.
}

TEST(RtpHeaderExtensionMapTest, StringToTypeLeavesOutTheStreamIds) {
  EXPECT_EQ(kRtpExtensionNone, StringToRtpExtensionType(RtpExtension::kRtpStreamIdUri));
  EXPECT_EQ(kRtpExtensionNone, StringToRtpExtensionType(RtpExtension::kRepairedRtpStreamIdUri));
  EXPECT_EQ(kRtpExtensionAudioRankingLevel,
            StringToRtpExtensionType(RtpExtension::kAudioRankingLevelUri));
  EXPECT_EQ(kRtpExtensionVideoTiming, StringToRtpExtensionType(RtpExtension::kVideoTimingUri));
  EXPECT_EQ(kRtpExtensionNone, StringToRtpExtensionType("urn:unknown"));
  // The URI that the free function leaves out above is still accepted by RegisterByUri.
  RtpHeaderExtensionMap map;
  EXPECT_TRUE(map.RegisterByUri(9, RtpExtension::kRtpStreamIdUri));
  EXPECT_EQ(kRtpExtensionRtpStreamId, map.GetType(9));
}

}  // namespace
}  // namespace webrtc
