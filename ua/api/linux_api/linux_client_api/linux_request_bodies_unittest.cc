/*
 * Checks the request readers on three points: which conversions they take, that a refused body
 * changes no output, and that bodies built by the engine library's own writers read back
 * unchanged. Most tests wrap a text in `Payload`, preset the outputs, call one reader and compare
 * the result and the outputs. The presets matter, because a reader starts from them and an absent
 * member leaves them standing. The last test covers the masking of bodies for the log.
 */
#include "ua/api/linux_api/linux_client_api/linux_request_bodies.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ua/signal/nexo_agent/nexo_agent_bodies.h"

namespace {

// A payload as the engine library sends it: the text and its NUL.
struct Payload {
  // `size()` counts the added NUL as well, so "{}" makes a payload of 3 bytes. The pointer from
  // `data()` is valid only while the `Payload` lives.
  explicit Payload(const std::string& text) : bytes(text.begin(), text.end()) {
    bytes.push_back('\0');
  }
  const char* data() const { return bytes.data(); }
  uint32_t size() const { return static_cast<uint32_t>(bytes.size()); }
  std::vector<char> bytes;
};

TEST(ReadJoinInfoTest, ReadsAuthAndConfigWithConversions) {
  Payload body(R"({"auth":{"channel":"c1","userid":123,"username":"n","appid":"a",
      "token":"t0k","nonce":"n0n","timestamp":1700000000123,
      "gslb":["a", 7, true, null, "b"],"agent":"x"},
    "config":{"audioonly":true,"audioformat":0,"videoformat":0,"publishmode":0,
      "recordingmode":1,"externalAudioSamplerate":48000,"dualstream":0}})");
  LinuxAuthInfo auth;
  LinuxJoinConfig config;
  ASSERT_TRUE(ReadJoinInfo(body.data(), body.size(), &auth, &config));
  EXPECT_EQ("c1", auth.channel);
  // The body holds the number 123; a string field takes it as its decimal text.
  EXPECT_EQ("123", auth.user_id);
  EXPECT_EQ("t0k", auth.token);
  EXPECT_EQ("n0n", auth.nonce);
  EXPECT_EQ(1700000000123u, auth.timestamp);
  // The list is `["a", 7, true, null, "b"]`. Numbers and bools become text, and reading stops at
  // the null, so "b" is not taken.
  EXPECT_EQ((std::vector<std::string>{"a", "7", "true"}), auth.gslb);
  EXPECT_TRUE(auth.agent.empty());  // not an array
  EXPECT_TRUE(config.audio_only);
  EXPECT_EQ(0, config.audio_format);
  EXPECT_EQ(0, config.publish_mode);
  EXPECT_EQ(1, config.recording_mode);
  EXPECT_EQ(48000u, config.external_audio_samplerate);
  EXPECT_FALSE(config.dual_stream);  // numbers are bools when non-zero
  EXPECT_EQ(1, config.client_role);  // absent: the caller's default
  EXPECT_EQ(0, config.channel_profile);
  EXPECT_EQ(2, config.camera_external_render_mode);
  EXPECT_EQ(2, config.screen_external_render_mode);
}

TEST(ReadJoinInfoTest, ObjectWithoutAuthOrConfigIsRead) {
  Payload body("{}");
  LinuxAuthInfo auth;
  LinuxJoinConfig config;
  // Both parts are optional, so an empty object counts as read and changes nothing.
  EXPECT_TRUE(ReadJoinInfo(body.data(), body.size(), &auth, &config));
  EXPECT_TRUE(auth.channel.empty());
}

// Bodies come from another process: whatever their shape, a reader returns
// false and leaves its outputs as they were instead of throwing.
TEST(RequestBodiesTest, HostileBodiesAreRefusedWithOutputsUntouched) {
  // The first four texts are no JSON objects; the others are objects with one member of a wrong
  // type or range. 4294967296 is 2 to the power 32: cut down to 32 bits it would pass as 0, so the
  // reader has to refuse it rather than truncate.
  const char* kBodies[] = {
      "{leave:0}",
      "x",
      "[1,2]",
      "\"text\"",
      "{\"auth\":{\"channel\":[\"c\"]}}",
      "{\"auth\":{\"timestamp\":-1}}",
      "{\"auth\":{\"timestamp\":\"soon\"}}",
      "{\"auth\":\"not an object\"}",
      "{\"config\":{\"clientRole\":\"host\"}}",
      "{\"config\":{\"clientRole\":4294967296}}",
      "{\"config\":{\"externalAudioChannels\":-2}}",
      "{\"config\":{\"audioonly\":\"yes\"}}",
      "{\"config\":{\"audioonly\":{}}}",
  };
  std::vector<std::string> bodies(std::begin(kBodies), std::end(kBodies));
  // JsonCpp throws past its nesting limit.
  bodies.push_back("{\"auth\":" + std::string(5000, '[') + std::string(5000, ']') + "}");
  for (const std::string& text : bodies) {
    // Shortened because the nested body is more than 10,000 characters long.
    SCOPED_TRACE(text.substr(0, 80));
    Payload body(text);
    LinuxAuthInfo auth;
    // "kept" and 7 differ from the defaults (empty and 1), so the test notices an output that was
    // reset as well as one that was overwritten.
    auth.channel = "kept";
    LinuxJoinConfig config;
    config.client_role = 7;
    EXPECT_FALSE(ReadJoinInfo(body.data(), body.size(), &auth, &config));
    EXPECT_EQ("kept", auth.channel);
    EXPECT_EQ(7, config.client_role);
  }
}

TEST(RequestBodiesTest, SmallBodiesByTable) {
  struct Case {
    const char* body;
    bool read;
    int source_type;  // ReadExternalVideoSourceInfo, defaults 2/false/2
    bool enable;
    int render_mode;
  };
  // In the refused rows the expected outputs are simply the presets 2, false and 2. The row with
  // only "enable" shows that one member can change while its neighbours keep their presets.
  const Case kCases[] = {
      {R"({"sourcetype":1,"enable":true,"rendermode":0})", true, 1, true, 0},
      {R"({"enable":1})", true, 2, true, 2},
      {R"({"sourcetype":1.9})", true, 1, false, 2},  // JsonCpp truncates
      {R"({"sourcetype":"1"})", false, 2, false, 2},
      {R"({"enable":[true]})", false, 2, false, 2},
      {"not json", false, 2, false, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.body);
    Payload body(c.body);
    // Set anew for each row, since a value left by the row before would pass for a preset.
    int source_type = 2;
    bool enable = false;
    int render_mode = 2;
    EXPECT_EQ(c.read, ReadExternalVideoSourceInfo(body.data(), body.size(), &source_type,
                                                  &enable, &render_mode));
    EXPECT_EQ(c.source_type, source_type);
    EXPECT_EQ(c.enable, enable);
    EXPECT_EQ(c.render_mode, render_mode);
  }
}

TEST(RequestBodiesTest, PayloadWithoutNulOrEmptyIsSafe) {
  // Twelve bytes with no terminator: the reader has to stop at the given length and not look for a
  // NUL.
  const char kNoNul[] = {'{', '"', 'v', 'o', 'l', 'u', 'm', 'e', '"', ':', '5', '}'};
  int volume = 100;
  EXPECT_TRUE(ReadVolume(kNoNul, sizeof(kNoNul), &volume));
  EXPECT_EQ(5, volume);
  // Text after the first NUL is not part of the body.
  const char kCut[] = "{\"volume\":6}\0garbage";
  // The length passed covers the NUL and the text behind it, so the cut comes from the NUL and not
  // from the length.
  EXPECT_TRUE(ReadVolume(kCut, sizeof(kCut), &volume));
  EXPECT_EQ(6, volume);
  // A null pointer with length 0 and a valid pointer with length 0 are both refused, and the
  // volume stays at the 6 read before.
  EXPECT_FALSE(ReadVolume(nullptr, 0, &volume));
  EXPECT_FALSE(ReadVolume(kCut, 0, &volume));
  EXPECT_EQ(6, volume);
}

TEST(RequestBodiesTest, ExternalAudioUnsignedMembers) {
  Payload good(R"({"enable":true,"sampleRate":16000,"channels":2})");
  bool enable = false;
  unsigned rate = 0, channels = 0;
  EXPECT_TRUE(ReadExternalAudioSourceInfo(good.data(), good.size(), &enable, &rate, &channels));
  EXPECT_TRUE(enable);
  EXPECT_EQ(16000u, rate);
  EXPECT_EQ(2u, channels);
  Payload negative(R"({"enable":true,"sampleRate":-16000})");
  // Put back to false so that the next check means something: "enable" is true in the body and
  // valid by itself, yet must not get through when the rate beside it is refused.
  enable = false;
  EXPECT_FALSE(
      ReadExternalAudioSourceInfo(negative.data(), negative.size(), &enable, &rate, &channels));
  EXPECT_FALSE(enable);
}

TEST(RequestBodiesTest, UserIdsKeepEveryListedId) {
  std::string text = "{\"userids\":[";
  // Builds "u0" to "u24", with a comma before each id but the first.
  for (int i = 0; i < 25; ++i) text += (i ? ",\"u" : "\"u") + std::to_string(i) + "\"";
  text += "]}";
  Payload body(text);
  std::vector<std::string> ids;
  ASSERT_TRUE(ReadUserIds(body.data(), body.size(), &ids));
  ASSERT_EQ(25u, ids.size());
  EXPECT_EQ("u24", ids[24]);
  Payload object_ids(R"({"userids":{"a":1}})");
  // `ids` still holds the 25 entries from above, so this also shows that the reader empties the
  // vector instead of adding to it.
  EXPECT_TRUE(ReadUserIds(object_ids.data(), object_ids.size(), &ids));
  EXPECT_TRUE(ids.empty());
}

TEST(ReadWatermarkInfoTest, ReadsByUrlOrByDataAndTheOptions) {
  struct Case {
    const char* body;
    bool read;
    bool by_url;
    int source_type;
    const char* url;
    int64_t data;
    int length;
    float x, y, alpha;
    bool normalized;
  };
  // The first row is refused for its missing "sourceType", though its URL is good. In the second
  // the URL wins, so data and length stay 0. 140000000000 does not fit in 32 bits and needs the
  // 64-bit field. Alpha is 0 where "options" is given without it and 1 where "options" is absent
  // or the body is refused. The value 1e300 is beyond the range of a float, which ends near
  // 3.4e38.
  const Case kCases[] = {
      {R"({"imageUrl":"u"})", false, false, 0, "", 0, 0, 0, 0, 1.0f, false},
      {R"({"sourceType":1,"imageUrl":"/a.png","imageData":5,"imageLength":9})", true, true, 1,
       "/a.png", 0, 0, 0, 0, 1.0f, false},
      {R"({"sourceType":0,"imageData":140000000000,"imageLength":9})", true, false, 0, "",
       140000000000, 9, 0, 0, 1.0f, false},
      {R"({"sourceType":0,"imageData":5})", true, false, 0, "", 0, 0, 0, 0, 1.0f, false},
      {R"({"sourceType":1,"options":{"l.x":0.5}})", true, false, 1, "", 0, 0, 0.5f, 0, 0,
       false},
      {R"({"sourceType":1,"options":{"l.y":0.25,"alpha":0.5,"normalized":true}})", true, false,
       1, "", 0, 0, 0, 0.25f, 0.5f, true},
      {R"({"sourceType":"1"})", false, false, 0, "", 0, 0, 0, 0, 1.0f, false},
      {R"({"sourceType":1,"options":[1]})", false, false, 0, "", 0, 0, 0, 0, 1.0f, false},
      {R"({"sourceType":1,"options":{"alpha":"high"}})", false, false, 0, "", 0, 0, 0, 0, 1.0f,
       false},
      {R"({"sourceType":1,"imageUrl":{}})", false, false, 0, "", 0, 0, 0, 0, 1.0f, false},
      {R"({"sourceType":1,"options":{"l.x":1e300}})", false, false, 0, "", 0, 0, 0, 0, 1.0f,
       false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.body);
    Payload body(c.body);
    // A fresh record for each row, so the expected values of a refused row are the record's
    // defaults.
    WatermarkRequest request;
    EXPECT_EQ(c.read, ReadWatermarkInfo(body.data(), body.size(), &request));
    EXPECT_EQ(c.by_url, request.by_url);
    EXPECT_EQ(c.source_type, request.source_type);
    EXPECT_EQ(c.url, request.image_url);
    EXPECT_EQ(c.data, request.image_data);
    EXPECT_EQ(c.length, request.image_length);
    EXPECT_FLOAT_EQ(c.x, request.options.x);
    EXPECT_FLOAT_EQ(c.y, request.options.y);
    // No row sets "l.w", so the width is 0 throughout and needs no column in the table.
    EXPECT_FLOAT_EQ(0, request.options.width);
    EXPECT_FLOAT_EQ(c.alpha, request.options.alpha);
    EXPECT_EQ(c.normalized, request.options.normalized);
  }
}

// The library writes the join, publish and watermark bodies from its records
// and the service reads them into its own: every member crosses unchanged.
TEST(RequestBodiesTest, LibraryBodiesReadBackIntoTheServiceRecords) {
  AgentJoinInfo join;
  // Filled by position: the values must follow the order in which the record declares its fields.
  join.auth = {"room", "uid", "name", "app", "n0n", "t0k", 1700000000123, {"g1", "g2"}, {"a1"}};
  join.config.channel_profile = 1;
  join.config.client_role = 2;
  join.config.publish_mode = 0;
  join.config.video_format = 0;
  join.config.camera_profile = 7;
  join.config.pub_screen_track = true;
  join.config.enable_audio_external_source = true;
  join.config.screen_external_render_mode = 1;
  join.config.external_audio_samplerate = 44100;
  join.config.external_audio_channels = 2;
  join.config.external_volume = 55;
  Payload join_body(BuildJoinInfoBody(join));
  LinuxAuthInfo auth;
  LinuxJoinConfig config;
  ASSERT_TRUE(ReadJoinInfo(join_body.data(), join_body.size(), &auth, &config));
  // The library and the service have different records for the authentication, so these are
  // compared field by field.
  EXPECT_EQ(join.auth.channel, auth.channel);
  EXPECT_EQ(join.auth.userid, auth.user_id);
  EXPECT_EQ(join.auth.username, auth.user_name);
  EXPECT_EQ(join.auth.appid, auth.app_id);
  EXPECT_EQ(join.auth.nonce, auth.nonce);
  EXPECT_EQ(join.auth.token, auth.token);
  EXPECT_EQ(static_cast<uint64_t>(join.auth.timestamp), auth.timestamp);
  EXPECT_EQ(join.auth.gslb, auth.gslb);
  EXPECT_EQ(join.auth.agent, auth.agent);
  // The config is one type on both sides, so the config that was read can go back into the
  // library's writer. Equal texts then mean that the members it writes came through, without
  // naming them one by one.
  EXPECT_EQ(BuildJoinInfoBody({join.auth, config}), BuildJoinInfoBody(join));

  AgentPublishInfo publish;
  publish.camera_profile = 3;
  publish.screen_profile = 4;
  publish.pub_camera_track = false;
  publish.pub_screen_track = true;
  publish.pub_audio = false;
  publish.dual_stream = false;
  Payload publish_body(BuildPublishInfoBody(publish));
  LinuxPublishConfig read_publish;
  ASSERT_TRUE(ReadPublishInfo(publish_body.data(), publish_body.size(), &read_publish));
  EXPECT_EQ(BuildPublishInfoBody(publish), BuildPublishInfoBody(read_publish));

  AgentWatermarkInfo watermark;
  watermark.source_type = 1;
  // An address wider than 32 bits, which would come back changed if any step narrowed it.
  watermark.image_data = 0x7f0011223344;
  watermark.image_length = 1234;
  watermark.alpha = 0.5;
  watermark.normalized = true;
  // The four placement values differ from each other, so swapped members would show. They are
  // exact in binary floating point, so no rounding blurs the comparison.
  watermark.x = 0.25;
  watermark.y = 0.5;
  watermark.w = 0.125;
  watermark.h = 0.75;
  Payload watermark_body(BuildWatermarkInfoBody(watermark));
  WatermarkRequest request;
  ASSERT_TRUE(ReadWatermarkInfo(watermark_body.data(), watermark_body.size(), &request));
  EXPECT_FALSE(request.by_url);
  EXPECT_EQ(1, request.source_type);
  EXPECT_EQ(watermark.image_data, request.image_data);
  EXPECT_EQ(1234, request.image_length);
  EXPECT_FLOAT_EQ(0.5f, request.options.alpha);
  EXPECT_TRUE(request.options.normalized);
  EXPECT_FLOAT_EQ(0.25f, request.options.x);
  EXPECT_FLOAT_EQ(0.5f, request.options.y);
  EXPECT_FLOAT_EQ(0.125f, request.options.width);
  EXPECT_FLOAT_EQ(0.75f, request.options.height);
}

TEST(MaskedBodyForLogTest, SecretsNeverShow) {
  // The secrets sit in three places: in a nested object, in an object inside an array, and at the
  // top level as a number.
  Payload body(R"({"auth":{"channel":"c1","token":"SECRET-T","nonce":"SECRET-N",
      "more":[{"token":"SECRET-2"}]},"nonce":42})");
  std::string shown = MaskedBodyForLog(body.data(), body.size());
  EXPECT_EQ(std::string::npos, shown.find("SECRET")) << shown;
  EXPECT_EQ(std::string::npos, shown.find("42")) << shown;
  // Members that are not secret must stay readable, or the log line would be of no use.
  EXPECT_NE(std::string::npos, shown.find("\"channel\":\"c1\"")) << shown;
  EXPECT_NE(std::string::npos, shown.find("\"token\":\"******\"")) << shown;

  // Cut off in the middle, so it does not parse, yet the token stands in it in full.
  Payload broken(R"({"auth":{"token":"SECRET-T",)");
  shown = MaskedBodyForLog(broken.data(), broken.size());
  EXPECT_EQ(std::string::npos, shown.find("SECRET")) << shown;
}

}  // namespace
