#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ua/signal/quorix/quorix_http_body_codec.h"
#include "ua/signal/quorix/quorix_jq_check.h"

namespace {

TEST(QuorixHttpBodyCodecTest, BuildsEveryBody) {
  std::shared_ptr<QuorixHttpBodyCodec> codec = CreateQuorixHttpBodyCodec();
  const std::vector<PublishStreamInfo> publish = {
      {"quorix_stream", "audio", "audio", "active", 0, 0, "", ""},
      {"quorix_stream", "video", "video", "inactive", 3, 2, "hd", "x"}};
  const std::vector<SubscribeStreamInfo> subscribe = {
      {"quorix_stream", "video", "video", 1, -1, "hd", ""}};
  struct Case {
    const char* name;
    std::string body;
    const char* golden;
  };
  const std::vector<Case> cases = {
      {"publish", codec->BuildPublishBody(publish, "offer", ""),
       R"({"jsep":{"type":"offer","sdp":""},"streams":[{"mslabel":"quorix_stream","label":"audio","type":"audio","state":"active","temporalLayers":0,"substreams":0,"videoprofile":"","audioprofile":""},{"mslabel":"quorix_stream","label":"video","type":"video","state":"inactive","temporalLayers":3,"substreams":2,"videoprofile":"hd","audioprofile":"x"}]})"},
      {"publish without streams", codec->BuildPublishBody({}, "offer", "v=0\r\n"),
       R"({"jsep":{"type":"offer","sdp":"v=0\r\n"},"streams":[]})"},
      {"republish", codec->BuildRepublishBody({}), R"({"streams":[]})"},
      {"subscribe", codec->BuildSubscribeBody(subscribe),
       R"({"streams":[{"mslabel":"quorix_stream","label":"video","type":"video","temporalLayer":1,"substream":-1,"videoprofile":"hd","audioprofile":""}]})"},
      {"subscribe without streams", codec->BuildSubscribeBody({}), R"({"streams":[]})"},
      {"answer", codec->BuildAnswerBody("answer", "v=0\r\na=\"q\"\r\n"),
       R"({"jsep":{"type":"answer","sdp":"v=0\r\na=\"q\"\r\n"}})"},
      {"trickle completed", codec->BuildTrickleBody(true, "ignored"),
       R"({"completed": true})"},
      {"trickle candidate",
       codec->BuildTrickleBody(
           false,
           R"({"candidate":"candidate:1 1 udp 2122260223 127.0.0.1 50000 typ host","sdpMLineIndex":0,"sdpMid":"audio"})"),
       R"({"completed": false, "candidate": {"candidate":"candidate:1 1 udp 2122260223 127.0.0.1 50000 typ host","sdpMLineIndex":0,"sdpMid":"audio"}})"},
      {"message response", codec->BuildMessageResponseBody(0, "message", "text", "hi"),
       R"({"code":0,"data":{"event":"message","contentType":"text","content":"hi"}})"},
      {"bye push response", codec->BuildPushResponseBody(0, "bye"),
       R"({"code":0,"data":{"event":"bye"}})"},
      {"push response with a code", codec->BuildPushResponseBody(-1, "mediaStatusReport"),
       R"({"code":-1,"data":{"event":"mediaStatusReport"}})"},
      {"uplink message", codec->BuildUplinkMessageBody("application/json", "{\"a\":\"b\"}"),
       // The JSON writer escapes the solidus.
       R"({"contentType":"application\/json","content":"{\"a\":\"b\"}"})"},
      {"uplink message empty", codec->BuildUplinkMessageBody("", ""),
       R"({"contentType":"","content":""})"},
      {"status", codec->BuildStatusBody(1234, QuorixUserStatus{"busy", "u1"}),
       R"({"event":"statusreport","seq":1234,"status":{"userid":"u1","status":"busy"}})"},
      {"role interactive", codec->BuildRoleUpdateBody(5, 0),
       R"({"seq":5,"clientrole":"interactive"})"},
      {"role live", codec->BuildRoleUpdateBody(4294967296ull, 2),
       R"({"seq":4294967296,"clientrole":"live"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.golden, c.body);
    EXPECT_TRUE(JqAccepts(c.body)) << c.body;
  }
  // The trickle prefix is exactly as the servers expect it.
  EXPECT_EQ(19u, codec->BuildTrickleBody(true, "").size());
  EXPECT_EQ(0u, codec->BuildTrickleBody(false, "x").find(
                    "{\"completed\": false, \"candidate\": "));
  EXPECT_EQ(R"({})", codec->CreateMessage()->ToBodyJson(false));
}

}  // namespace
