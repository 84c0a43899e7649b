#include "webrtc/pc/dtlssrtpkeys.h"

#include <gtest/gtest.h>

#include "webrtc/rtc_base/srtpcryptosuite.h"

namespace cricket {
namespace {

std::vector<uint8_t> Range(const std::vector<uint8_t>& material, size_t begin,
                           size_t end) {
  return std::vector<uint8_t>(material.begin() + begin,
                              material.begin() + end);
}

TEST(DtlsSrtpKeysTest, SplitsInRfc5764OrderForBothRoles) {
  struct Case {
    int suite;
    size_t exported;
  } cases[] = {{rtc::kSrtpAes128CmSha1_80, 60},
               {rtc::kSrtpAes128CmSha1_32, 60},
               {rtc::kSrtpAeadAes128Gcm, 56},
               {rtc::kSrtpAeadAes256Gcm, 88}};
  for (const Case& c : cases) {
    int k = 0;
    int s = 0;
    ASSERT_TRUE(rtc::GetSrtpKeyAndSaltLengths(c.suite, &k, &s));
    ASSERT_EQ(c.exported, static_cast<size_t>(2 * (k + s))) << c.suite;
    std::vector<uint8_t> material(c.exported);
    for (size_t i = 0; i < material.size(); ++i)
      material[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> client = Range(material, 0, k);
    std::vector<uint8_t> client_salt = Range(material, 2 * k, 2 * k + s);
    client.insert(client.end(), client_salt.begin(), client_salt.end());
    std::vector<uint8_t> server = Range(material, k, 2 * k);
    std::vector<uint8_t> server_salt =
        Range(material, 2 * k + s, material.size());
    server.insert(server.end(), server_salt.begin(), server_salt.end());

    DtlsSrtpKeys as_client;
    ASSERT_TRUE(SplitDtlsSrtpKeyingMaterial(material, k, s, rtc::SSL_CLIENT,
                                            &as_client));
    EXPECT_EQ(client, as_client.send_key) << c.suite;
    EXPECT_EQ(server, as_client.recv_key) << c.suite;
    DtlsSrtpKeys as_server;
    ASSERT_TRUE(SplitDtlsSrtpKeyingMaterial(material, k, s, rtc::SSL_SERVER,
                                            &as_server));
    EXPECT_EQ(server, as_server.send_key) << c.suite;
    EXPECT_EQ(client, as_server.recv_key) << c.suite;
    EXPECT_EQ(static_cast<size_t>(k + s), as_server.send_key.size());

    material.pop_back();
    EXPECT_FALSE(SplitDtlsSrtpKeyingMaterial(material, k, s, rtc::SSL_CLIENT,
                                             &as_client));
  }
}

}  // namespace
}  // namespace cricket
