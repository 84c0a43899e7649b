#include "ua/signal/quorix/quorix_log_mask.h"

#include "gtest/gtest.h"

namespace {

TEST(QuorixLogMaskTest, MasksCredentialsAndKeepsTheRest) {
  struct Case {
    const char* text;
    const char* masked;
  } cases[] = {
      {"http://h/p?appid=a&token=abc%26d&tokensid=true&nonce=n1",
       "http://h/p?appid=a&token=******&tokensid=true&nonce=******"},
      {"/x?vesktoken=true&brixtoken=false", "/x?vesktoken=true&brixtoken=false"},
      {"/x?token=", "/x?token=******"},
      {R"({"access_key_secret": "s\"ecret", "access_key_id":"id","security_token":"t"})",
       R"({"access_key_secret": "******", "access_key_id":"id","security_token":"******"})"},
      {R"({"turn":{"username":"u","password":"p"},"credential":"c","enckey":"k"})",
       R"({"turn":{"username":"u","password":"******"},"credential":"******","enckey":"******"})"},
      // The SDP of a body goes through the SDP mask (its own cases are there).
      {R"({"sdp":"v=0\r\na=ice-pwd:SeCrEt\r\na=ice-ufrag:u"})",
       R"({"sdp":"v=0\r\na=ice-pwd:******\r\na=ice-ufrag:******"})"},
      {R"({"code":0,"data":{"tid":"T","event":"offer"}})",
       R"({"code":0,"data":{"tid":"T","event":"offer"}})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.masked, MaskQuorixSecrets(c.text)) << c.text;
  }
}

}  // namespace
