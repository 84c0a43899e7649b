/*
 * Checks the body texts in both directions: what the builders write, character by character or by
 * parsing it back, and what the parsers refuse. Parse is the shared route from a built text to an
 * object, so most checks look at members and do not depend on layout. Chunked builds the binary
 * payloads for the media data cases. Each test makes its own data, so their order does not matter.
 */
#include "ua/signal/nexo_agent/nexo_agent_bodies.h"

#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ua/signal/nexo_agent/nexo_agent_commands.h"

namespace {

// The expectation is not fatal: when parsing fails the test is marked failed, yet a null value is
// returned and the caller goes on.
Json::Value Parse(const std::string& text) {
  Json::Value body;
  // The extra byte passes the string's terminating NUL along, so ParseAgentBody finds its end
  // there as it does for a received text body.
  EXPECT_TRUE(ParseAgentBody(reinterpret_cast<const uint8_t*>(text.c_str()),
                             text.size() + 1, &body))
      << text;
  return body;
}

TEST(AgentBodiesTest, LibraryWritesIndentedServiceWritesOneLine) {
  const std::string library = BuildExternalAudioVolumeBody(80);
  // Pins the exact layout: three spaces of indentation, spaces around the colon and one final
  // newline.
  EXPECT_EQ("{\n   \"volume\" : 80\n}\n", library);
  EXPECT_EQ("{\"code\":0,\"msg\":\"success\"}\n", BuildResultBody(0));
  EXPECT_EQ("{\"code\":-1,\"msg\":\"failed\"}\n", BuildResultBody(-1));
  EXPECT_EQ("{\"code\":0,\"msg\":\"\"}\n", BuildResultBody(0, ""));
  EXPECT_EQ("{\"code\":0,\"published\":1}\n", BuildPublishResultBody(0, 1));
  // The members are expected in alphabetical order, which is how jsoncpp stores them, not in the
  // order the builder sets them.
  EXPECT_EQ("{\"code\":-1,\"messge\":\"\",\"track\":3}\n", BuildWatermarkResultBody(-1, 3));
  // The unpublish and audio-type bodies are the library's compact ones.
  EXPECT_EQ("{\"unpublish\":0}", BuildUnpublishBody());
  EXPECT_EQ("{\"audiotype\":2}", BuildAudioProfileBody(2));
  EXPECT_EQ("{\"audiotype\":-1}", BuildAudioProfileBody(-1));
  // The texts put together by hand must still be proper JSON, unlike the fixed leave and record
  // texts.
  EXPECT_EQ(0, Parse(BuildUnpublishBody())["unpublish"].asInt());
  EXPECT_EQ(2, Parse(BuildAudioProfileBody(2))["audiotype"].asInt());
}

TEST(AgentBodiesTest, JoinInfoCarriesEveryMemberAndListsOnlyWhenPresent) {
  AgentJoinInfo info;
  // Values are matched to fields by position, so reordering or inserting a field in AgentJoinAuth
  // changes their meaning. The empty third one is the user name, and the last, empty list is
  // `agent`.
  info.auth = {"room", "uid", "", "app", "n", "t", 42, {"g1", "g2"}, {}};
  info.config.publish_mode = 1;
  info.config.external_audio_samplerate = 44100;
  const Json::Value body = Parse(BuildJoinInfoBody(info));
  const Json::Value& auth = body["auth"];
  EXPECT_EQ("room", auth["channel"].asString());
  EXPECT_EQ("", auth["username"].asString());
  EXPECT_EQ(42, auth["timestamp"].asInt64());
  ASSERT_TRUE(auth["gslb"].isArray());
  EXPECT_EQ("g2", auth["gslb"][1].asString());
  EXPECT_FALSE(auth.isMember("agent"));
  const Json::Value& config = body["config"];
  // The count together with the list of 22 names pins the exact set: a missing key fails the loop,
  // an additional one fails the count. A new config member needs both updated.
  EXPECT_EQ(22u, config.size());
  for (const char* key :
       {"channelProfile", "clientRole", "audioonly", "videoonly", "publishmode",
        "recordingmode", "videoformat", "audioformat", "cameraprofile", "screenprofile",
        "pubcameratrack", "pubscreentrack", "pubaudio", "dualstream",
        "enableCameraExternalSource", "enableScreenExternalSource",
        "enableAudioExternalSource", "cameraExternalRenderMode", "screenExternalRenderMode",
        "externalAudioSamplerate", "externalAudioChannels", "externalVolume"}) {
    EXPECT_TRUE(config.isMember(key)) << key;
  }
  EXPECT_TRUE(IsCompleteJoinAuth(info.auth));
}

TEST(AgentBodiesTest, IncompleteAuthIsRefused) {
  // The timestamp 0 is the lowest accepted value, and the empty user name shows that it is not
  // required.
  const AgentJoinAuth complete = {"c", "u", "", "a", "n", "t", 0, {}, {}};
  EXPECT_TRUE(IsCompleteJoinAuth(complete));
  // Six copies, each with a single defect, so that every condition has to refuse on its own.
  std::vector<AgentJoinAuth> broken(6, complete);
  broken[0].channel.clear();
  broken[1].userid.clear();
  broken[2].appid.clear();
  broken[3].nonce.clear();
  broken[4].token.clear();
  broken[5].timestamp = -1;
  for (const AgentJoinAuth& auth : broken)
    EXPECT_FALSE(IsCompleteJoinAuth(auth));
}

TEST(AgentBodiesTest, WatermarkInfoByUrlOrByQueue) {
  AgentWatermarkInfo by_url;
  by_url.source_type = 1;
  by_url.image_url = "http://127.0.0.1/logo.png";
  Json::Value body = Parse(BuildWatermarkInfoBody(by_url));
  EXPECT_FALSE(body.isMember("imageData"));
  // "p.w" is one literal key inside "options"; jsoncpp's operator[] does not split it at the dot.
  EXPECT_EQ(0.0, body["options"]["p.w"].asDouble());

  AgentWatermarkInfo by_queue;
  // An address wider than 32 bits, so the builder has to take the 64-bit route.
  by_queue.image_data = 0x7f0011223344;
  by_queue.image_length = 1234;
  body = Parse(BuildWatermarkInfoBody(by_queue));
  EXPECT_FALSE(body.isMember("imageUrl"));
  EXPECT_EQ(1234, body["imageLength"].asInt());
}

TEST(AgentBodiesTest, CommandBodiesUseTheirKeys) {
  struct Case {
    std::string body;
    std::string key;
  };
  const Case cases[] = {
      {BuildMediaPlayerControlBody(AGENT_CMD_MEDIA_PLAYER_START, 2), "mediaPlayerStart"},
      {BuildMediaPlayerControlBody(AGENT_CMD_MEDIA_PLAYER_STOP, 2), "mediaPlayerStop"},
      {BuildMediaPlayerControlBody(AGENT_CMD_MEDIA_PLAYER_PAUSE, 2), "mediaPlayerPause"},
      {BuildMediaPlayerControlBody(AGENT_CMD_MEDIA_PLAYER_RESUME, 2), "mediaPlayerResume"},
      {BuildMediaPlayerSeekBody(2, 1ull << 40), "mediaPlayerSeek"},
      {BuildMediaPlayerLoadResBody("/a.mp4", 2), "mediaPlayerLoadRes"},
      {BuildMediaPlayerSetVideoSourceBody(2, true, 1, 2), "mediaPlayerVideoSourceType"},
      {BuildMediaPlayerEnableAudioSourceBody(2, true), "mediaPlayerEnableAudioSource"},
      {BuildMediaPlayerSetVolumeBody(2, 10), "mediaPlayerSetVolume"},
  };
  for (const Case& c : cases) {
    const Json::Value body = Parse(c.body);
    EXPECT_TRUE(body.isMember(c.key)) << c.body;
    // Starts at a value no case uses, so the check below passes only if the reader really stored
    // 2.
    int index = -1;
    EXPECT_TRUE(ReadMember(body, "index", &index));
    EXPECT_EQ(2, index);
  }
  // 2 to the power 40 is 1099511627776; a cut to 32 bits anywhere on the way would give 0.
  uint64_t position = 0;
  EXPECT_TRUE(ReadMember(Parse(BuildMediaPlayerSeekBody(2, 1ull << 40)), "position", &position));
  EXPECT_EQ(1ull << 40, position);
  EXPECT_FALSE(Parse(BuildSubscribeUidsBody({})).isMember("userids"));
  std::vector<std::string> ids;
  EXPECT_TRUE(ReadMember(Parse(BuildSubscribeUidsBody({"a", "b"})), "userids", &ids));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), ids);
  // "a" is a valid text and only the second element is wrong, so a reader that filled `ids` as it
  // went would leave one entry and fail the size check below.
  EXPECT_FALSE(ReadMember(Parse("{\"userids\":[\"a\",2]}"), "userids", &ids));
  EXPECT_EQ(2u, ids.size());  // Unchanged.
}

TEST(AgentBodiesTest, BodyParserAcceptsObjectsOnly) {
  Json::Value body;
  const std::string array = "[1,2]";
  EXPECT_FALSE(ParseAgentBody(reinterpret_cast<const uint8_t*>(array.c_str()),
                              array.size() + 1, &body));
  // The key has no quotes, so the text is not JSON and is refused by the parser itself, while the
  // array above parses and fails the object test.
  EXPECT_FALSE(ParseAgentBody(reinterpret_cast<const uint8_t*>(kAgentLeaveBody),
                              std::strlen(kAgentLeaveBody) + 1, &body));
  EXPECT_FALSE(ParseAgentBody(nullptr, 0, &body));
  // The explicit length of 15 (7 bytes of JSON, the NUL, 7 of garbage) is needed because
  // constructing from the literal alone would stop at the NUL.
  const std::string trailing = std::string("{\"a\":1}\0garbage", 15);
  EXPECT_TRUE(ParseAgentBody(reinterpret_cast<const uint8_t*>(trailing.data()),
                             trailing.size(), &body));
}

// The length word is passed separately from the chunk so that a case can make the two disagree. It
// is copied in the host's byte order.
std::string Chunked(uint32_t length_word, const std::string& chunk, const std::string& rest) {
  std::string payload(4, '\0');
  std::memcpy(&payload[0], &length_word, 4);
  return payload + chunk + rest;
}

TEST(AgentBodiesTest, MediaDataFrameNeedsOneTerminatedUserId) {
  struct Case {
    const char* what;
    std::string payload;
    bool valid;
  };
  // The texts with a NUL are given an explicit length, or the terminator under test would be lost.
  // "runs past" claims 100 bytes where 4 follow, and "too short" has 2 bytes, fewer than the
  // length word itself.
  const Case cases[] = {
      {"valid", Chunked(4, std::string("bob\0", 4), "frame"), true},
      {"empty frame", Chunked(4, std::string("bob\0", 4), ""), true},
      {"no NUL", Chunked(3, "bob", "frame"), false},
      {"NUL inside", Chunked(4, std::string("b\0b\0", 4), "frame"), false},
      {"zero length", Chunked(0, "", "frame"), false},
      {"runs past", Chunked(100, std::string("bob\0", 4), ""), false},
      {"too short", std::string("\x01\x00", 2), false},
  };
  for (const Case& c : cases) {
    std::string user;
    const uint8_t* frame = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(c.valid, ParseMediaDataFrame(reinterpret_cast<const uint8_t*>(c.payload.data()),
                                           c.payload.size(), &user, &frame, &length))
        << c.what;
    // The outputs are checked only for valid payloads, as a refused one leaves them unset.
    if (c.valid) {
      EXPECT_EQ("bob", user);
      // The 8 bytes are the 4-byte length word plus "bob" and its NUL: 13 - 8 gives 5 for "frame",
      // and 8 - 8 gives 0 for the empty frame.
      EXPECT_EQ(c.payload.size() - 8, length);
    }
  }
}

}  // namespace
