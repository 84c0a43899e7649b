/*
 * Pins down the text form, duplicate removal, lookup and URI checks of RtpExtension. The cases use
 * short made-up URIs where only equality matters and the real constants where membership in a list
 * is tested.
 */
#include "webrtc/api/rtpparameters.h"

#include <gtest/gtest.h>

namespace webrtc {
namespace {

TEST(RtpExtensionTest, TextFormNamesEncryptionOnlyWhenSet) {
  EXPECT_EQ("{uri: urn:a, id: 3}", RtpExtension("urn:a", 3).ToString());
  EXPECT_EQ("{uri: urn:a, id: 3, encrypt}",
            RtpExtension("urn:a", 3, true).ToString());
}

TEST(RtpExtensionTest, DropsDuplicatesKeepingEncryptedAndLaterOnes) {
  const RtpExtension a("urn:a", 1);
  const RtpExtension b("urn:b", 2);
  const RtpExtension a_encrypted("urn:a", 3, true);
  // The plain a gives way to the later a_encrypted, while b has no rival, so b comes first in the
  // result.
  EXPECT_EQ((std::vector<RtpExtension>{b, a_encrypted}),
            DropDuplicateRtpExtensions({a, b, a_encrypted}));
  const RtpExtension a_later("urn:a", 4);
  // Between two plain bindings the later one wins: id 1 is dropped and id 4 stays.
  EXPECT_EQ(std::vector<RtpExtension>{a_later},
            DropDuplicateRtpExtensions({a, a_later}));
}

TEST(RtpExtensionTest, FindsByExactUri) {
  const std::vector<RtpExtension> list = {RtpExtension("urn:a", 1),
                                          RtpExtension("urn:a", 2)};
  // Both entries share the URI, so id 1 shows that the search stops at the first match; the
  // upper-case lookup shows that case counts.
  EXPECT_EQ(1, FindRtpExtensionByUri(list, "urn:a")->id);
  EXPECT_EQ(nullptr, FindRtpExtensionByUri(list, "URN:A"));
}

TEST(RtpExtensionTest, VideoTimingIsTheOneSupportedUriNotEncryptable) {
  EXPECT_TRUE(RtpExtension::IsEncryptableUri(RtpExtension::kAudioLevelUri));
  EXPECT_TRUE(RtpExtension::IsEncryptableUri(
      RtpExtension::kTransportSequenceNumberUri));
  EXPECT_TRUE(RtpExtension::IsEncryptableUri(RtpExtension::kPictureIdUri));
  EXPECT_TRUE(RtpExtension::IsSupportedForVideo(RtpExtension::kVideoTimingUri));
  EXPECT_FALSE(RtpExtension::IsEncryptableUri(RtpExtension::kVideoTimingUri));
  EXPECT_FALSE(RtpExtension::IsEncryptableUri(
      RtpExtension::kEncryptHeaderExtensionsUri));
  EXPECT_TRUE(RtpExtension::IsSupportedForAudio(RtpExtension::kAudioLevelUri));
  EXPECT_FALSE(RtpExtension::IsSupportedForAudio(RtpExtension::kVideoTimingUri));
}

}  // namespace
}  // namespace webrtc
