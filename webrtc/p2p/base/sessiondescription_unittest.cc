#include "webrtc/p2p/base/sessiondescription.h"

#include <gtest/gtest.h>

namespace cricket {
namespace {

// A content description that counts its live copies.
class CountedDescription : public ContentDescription {
 public:
  explicit CountedDescription(int* live) : live_(live) { ++*live_; }
  ~CountedDescription() override { --*live_; }
  std::unique_ptr<ContentDescription> Copy() const override {
    return std::make_unique<CountedDescription>(live_);
  }

 private:
  int* live_;
};

TEST(ContentGroupTest, AddsEachNameOnce) {
  ContentGroup group("BUNDLE");
  EXPECT_EQ(nullptr, group.FirstContentName());
  group.AddContentName("audio");
  group.AddContentName("video");
  group.AddContentName("audio");
  EXPECT_EQ((std::vector<std::string>{"audio", "video"}),
            group.content_names());
  EXPECT_EQ("audio", *group.FirstContentName());
  EXPECT_FALSE(group.HasContentName("Audio"));
}

TEST(SessionDescriptionTest, LookupsGiveTheFirstExactMatch) {
  int live = 0;
  SessionDescription desc;
  EXPECT_TRUE(desc.msid_supported());
  desc.AddContent("audio", "urn:xmpp:jingle:apps:rtp:1",
                  std::make_unique<CountedDescription>(&live));
  desc.AddContent("audio", "google:jingle:sctp", true,
                  std::make_unique<CountedDescription>(&live));
  ASSERT_EQ(2u, desc.contents().size());
  EXPECT_TRUE(desc.contents()[1].rejected);
  EXPECT_EQ("urn:xmpp:jingle:apps:rtp:1", desc.GetContentByName("audio")->type);
  EXPECT_EQ(nullptr, desc.GetContentByName("AUDIO"));

  ContentGroup bundle("BUNDLE");
  bundle.AddContentName("audio");
  desc.AddGroup(bundle);
  EXPECT_TRUE(desc.HasGroup("BUNDLE"));
  EXPECT_FALSE(desc.HasGroup("bundle"));
  EXPECT_EQ("audio", *desc.GetGroupByName("BUNDLE")->FirstContentName());
}

TEST(SessionDescriptionTest, SecondTransportInfoOfAContentIsRefused) {
  SessionDescription desc;
  TransportDescription first;
  first.ice_ufrag = "uf1";
  TransportDescription second;
  second.ice_ufrag = "uf2";
  EXPECT_TRUE(desc.AddTransportInfo(TransportInfo("audio", first)));
  EXPECT_FALSE(desc.AddTransportInfo(TransportInfo("audio", second)));
  EXPECT_TRUE(desc.AddTransportInfo(TransportInfo("Audio", second)));
  EXPECT_EQ("uf1", desc.GetTransportInfoByName("audio")->description.ice_ufrag);
  EXPECT_EQ(2u, desc.transport_infos().size());
}

TEST(SessionDescriptionTest, OwnsAndCopiesItsContentDescriptions) {
  int live = 0;
  {
    SessionDescription desc;
    desc.AddContent("audio", "urn:xmpp:jingle:apps:rtp:1", false, true,
                    std::make_unique<CountedDescription>(&live));
    desc.AddContent("data", "google:jingle:sctp", nullptr);
    desc.set_msid_supported(false);
    std::unique_ptr<SessionDescription> copy = desc.Copy();
    EXPECT_EQ(2, live);
    EXPECT_TRUE(copy->contents()[0].bundle_only);
    EXPECT_EQ(nullptr, copy->contents()[1].description);
    EXPECT_FALSE(copy->msid_supported());
    EXPECT_NE(desc.contents()[0].description.get(),
              copy->contents()[0].description.get());
  }
  EXPECT_EQ(0, live);
}

TEST(TransportDescriptionTest, CopyOwnsItsOwnFingerprint) {
  const uint8_t digest[] = {1, 2, 3};
  rtc::SSLFingerprint fingerprint("sha-256", digest, sizeof(digest));
  auto source = std::make_unique<TransportDescription>(
      std::vector<std::string>{"trickle"}, "ufrag", "pwd", ICEMODE_LITE,
      CONNECTIONROLE_ACTPASS, &fingerprint);
  TransportDescription copy(*source);
  TransportDescription assigned;
  assigned = *source;
  source.reset();
  for (const TransportDescription* d : {&copy, &assigned}) {
    ASSERT_NE(nullptr, d->identity_fingerprint);
    EXPECT_EQ(fingerprint, *d->identity_fingerprint);
    EXPECT_EQ(ICEMODE_LITE, d->ice_mode);
    EXPECT_EQ(CONNECTIONROLE_ACTPASS, d->connection_role);
    EXPECT_EQ(std::vector<std::string>{"trickle"}, d->transport_options);
  }
  TransportDescription without;
  EXPECT_EQ(nullptr, TransportDescription(without).identity_fingerprint);
}

}  // namespace
}  // namespace cricket
