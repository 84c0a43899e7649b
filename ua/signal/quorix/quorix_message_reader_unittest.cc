#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ua/base/jtree.h"
#include "ua/signal/quorix/quorix_message.h"

namespace {

using Data = QuorixMessageData;

std::string Str(const QuorixText& text) { return text ? *text : "<absent>"; }

struct ReadCase {
  const char* name;
  std::string text;
  bool parsed;
  std::function<void(const QuorixMessage&)> check;
};

TEST(QuorixMessageReaderTest, ReadsEveryKindStrictlyByKind) {
  const std::vector<ReadCase> cases = {
      {"code zero alone", R"({"code":0})", true,
       [](const QuorixMessage& m) {
         EXPECT_EQ(0, *m.GetCode());
         EXPECT_FALSE(m.GetServer());
         EXPECT_FALSE(m.GetData());
         EXPECT_FALSE(m.GetVideo());
         EXPECT_FALSE(m.GetJsep());
         EXPECT_FALSE(m.GetCandidate());
       }},
      {"code as text", R"({"code":"0"})", false,
       [](const QuorixMessage& m) { EXPECT_FALSE(m.GetCode()); }},
      {"code truncated toward zero", R"({"code":-1.9})", true,
       [](const QuorixMessage& m) { EXPECT_EQ(-1, *m.GetCode()); }},
      {"code 1.9", R"({"code":1.9})", true,
       [](const QuorixMessage& m) { EXPECT_EQ(1, *m.GetCode()); }},
      {"code int32 edges", R"({"code":-2147483648,"data":{"code":2147483647.5}})",
       true,
       [](const QuorixMessage& m) {
         EXPECT_EQ(INT32_MIN, *m.GetCode());
         EXPECT_EQ(INT32_MAX, *m.GetData()->code);
       }},
      {"code boolean", R"({"code":true})", false, nullptr},
      {"code null", R"({"code":null})", false, nullptr},
      {"root array", R"([{"code":0}])", false,
       [](const QuorixMessage& m) { EXPECT_FALSE(m.GetCode()); }},
      {"root string", R"("code")", false, nullptr},
      {"root number", "0", false, nullptr},
      {"not json", "code=0", false, nullptr},
      {"empty text", "", false, nullptr},
      {"byte-order mark", "\xEF\xBB\xBF{\"code\":7,\"data\":{\"tid\":\"t\"}}", true,
       [](const QuorixMessage& m) {
         EXPECT_EQ(7, *m.GetCode());
         EXPECT_EQ("t", Str(m.GetData()->tid));
       }},
      {"duplicate root key", R"({"code":1,"code":2})", false,
       [](const QuorixMessage& m) { EXPECT_FALSE(m.GetCode()); }},
      {"duplicate nested key", R"({"code":1,"data":{"jsep":{"sdp":"a","sdp":"b"}}})",
       false, [](const QuorixMessage& m) { EXPECT_FALSE(m.GetData()); }},
      {"text stops at a zero byte", std::string("{\"code\":3}\0garbage", 18), true,
       [](const QuorixMessage& m) { EXPECT_EQ(3, *m.GetCode()); }},
      {"empty data", R"({"code":0,"data":{}})", true,
       [](const QuorixMessage& m) {
         const auto data = m.GetData();
         ASSERT_TRUE(data);
         EXPECT_FALSE(data->tid);
         EXPECT_FALSE(data->slb_ips);
         EXPECT_FALSE(data->cdn);
         EXPECT_FALSE(data->turn);
         EXPECT_FALSE(data->code);
       }},
      {"data not an object", R"({"code":0,"data":[{"tid":"x"}]})", true,
       [](const QuorixMessage& m) { EXPECT_FALSE(m.GetData()); }},
      {"Tid wins over tid", R"({"code":0,"data":{"Tid":"upper","tid":"lower"}})",
       true,
       [](const QuorixMessage& m) { EXPECT_EQ("upper", Str(m.GetData()->tid)); }},
      {"tid alone", R"({"code":0,"data":{"tid":"lower","Tid":5}})", true,
       [](const QuorixMessage& m) { EXPECT_EQ("lower", Str(m.GetData()->tid)); }},
      {"empty slb_ips hides slbs", R"({"code":0,"data":{"slb_ips":[],"slbs":["h1"]}})",
       true,
       [](const QuorixMessage& m) {
         ASSERT_TRUE(m.GetData()->slb_ips);
         EXPECT_TRUE(m.GetData()->slb_ips->empty());
       }},
      {"slbs alone", R"({"code":0,"data":{"slbs":["h1",5,"h2"]}})", true,
       [](const QuorixMessage& m) {
         const auto& slbs = *m.GetData()->slb_ips;
         ASSERT_EQ(2u, slbs.size());  // The number is skipped.
         EXPECT_EQ("h1", Str(slbs[0]->url));
         ASSERT_TRUE(slbs[0]->ips);
         EXPECT_TRUE(slbs[0]->ips->empty());
         EXPECT_EQ("h2", Str(slbs[1]->url));
       }},
      {"slb_ips entries",
       R"({"code":0,"data":{"slb_ips":[{"url":"u","ips":["1.1.1.1","2.2.2.2"]},7,{"ips":"x"}],"slbs":["no"]}})",
       true,
       [](const QuorixMessage& m) {
         const auto& slbs = *m.GetData()->slb_ips;
         ASSERT_EQ(3u, slbs.size());
         EXPECT_EQ("u", Str(slbs[0]->url));
         ASSERT_EQ(2u, slbs[0]->ips->size());
         EXPECT_EQ("2.2.2.2", *(*slbs[0]->ips)[1]);
         EXPECT_EQ("", Str(slbs[1]->url));  // Not an object: an empty entry.
         EXPECT_TRUE(slbs[1]->ips->empty());
         EXPECT_TRUE(slbs[2]->ips->empty());
       }},
      {"empty arrays leave members absent",
       R"({"code":0,"data":{"gslb":[],"servers":[],"routers":[],"status":[],"publishers":[],"peers":[],"streams":[],"cdn":{}}})",
       true,
       [](const QuorixMessage& m) {
         const auto d = m.GetData();
         EXPECT_FALSE(d->gslb);
         EXPECT_FALSE(d->servers);
         EXPECT_FALSE(d->routers);
         EXPECT_FALSE(d->status);
         EXPECT_FALSE(d->publishers);
         EXPECT_FALSE(d->peers);
         EXPECT_FALSE(d->streams);
         ASSERT_TRUE(d->cdn);  // An object without pull_streams: empty list.
         ASSERT_TRUE(d->cdn->pull_streams);
         EXPECT_TRUE(d->cdn->pull_streams->empty());
       }},
      {"noresponse as number", R"({"code":0,"data":{"noresponse":1}})", true,
       [](const QuorixMessage& m) { EXPECT_FALSE(m.GetData()->noresponse); }},
      {"noresponse false", R"({"code":0,"data":{"noresponse":false}})", true,
       [](const QuorixMessage& m) {
         ASSERT_TRUE(m.GetData()->noresponse);
         EXPECT_FALSE(*m.GetData()->noresponse);
       }},
      {"publisher entries",
       R"({"code":0,"data":{"publishers":[{"userid":"u1","streams":[]},{"userid":"u2","session":4,"displayName":"D","streams":[{"mslabel":"m","temporalLayers":"3","substreams":2.7},{"temporalLayers":1e300}]}]}})",
       true,
       [](const QuorixMessage& m) {
         const auto& pubs = *m.GetData()->publishers;
         ASSERT_EQ(2u, pubs.size());
         EXPECT_EQ("u1", Str(pubs[0]->userid));
         EXPECT_EQ("", Str(pubs[0]->session));
         EXPECT_EQ("", Str(pubs[0]->callid));
         EXPECT_EQ("", Str(pubs[0]->displayName));
         EXPECT_FALSE(pubs[0]->streams);
         EXPECT_EQ("", Str(pubs[1]->session));  // A number: empty text.
         EXPECT_EQ("D", Str(pubs[1]->displayName));
         const auto& streams = *pubs[1]->streams;
         ASSERT_EQ(2u, streams.size());
         EXPECT_EQ("m", Str(streams[0]->mslabel));
         EXPECT_EQ("", Str(streams[0]->audioprofile));
         EXPECT_EQ(0, *streams[0]->temporalLayers);  // Given as text.
         EXPECT_EQ(2, *streams[0]->substreams);
         EXPECT_EQ(0, *streams[1]->temporalLayers);  // Out of range.
         EXPECT_EQ(0, *streams[1]->substreams);      // Missing.
       }},
      {"peer entries",
       R"({"code":0,"data":{"peers":[{"userid":"a","displayName":"Up","session":"s"},{"displayname":"low"}],"sessions":3}})",
       true,
       [](const QuorixMessage& m) {
         const auto& peers = *m.GetData()->peers;
         ASSERT_EQ(2u, peers.size());
         EXPECT_EQ("", Str(peers[0]->displayname));
         EXPECT_EQ("s", Str(peers[0]->session));
         EXPECT_EQ("low", Str(peers[1]->displayname));
         EXPECT_EQ(3, *m.GetData()->sessions);
       }},
      {"subscribe stream entries",
       R"({"code":0,"data":{"streams":[{"mslabel":"m","label":"l","type":"video","temporalLayer":2,"substream":-1.5,"videoprofile":"hd","audioprofile":""}]}})",
       true,
       [](const QuorixMessage& m) {
         const auto& s = *(*m.GetData()->streams)[0];
         EXPECT_EQ("video", Str(s.type));
         EXPECT_EQ(2, *s.temporalLayer);
         EXPECT_EQ(-1, *s.substream);
         EXPECT_EQ("hd", Str(s.videoprofile));
         EXPECT_EQ("", Str(s.audioprofile));
       }},
      {"status entries", R"({"code":0,"data":{"status":[{"status":"busy","userid":"u"},"x"]}})",
       true,
       [](const QuorixMessage& m) {
         const auto& status = *m.GetData()->status;
         ASSERT_EQ(2u, status.size());
         EXPECT_EQ("busy", Str(status[0]->status));
         EXPECT_EQ("u", Str(status[0]->userid));
         EXPECT_EQ("", Str(status[1]->status));
       }},
      {"empty turn object", R"({"code":0,"data":{"turn":{}}})", true,
       [](const QuorixMessage& m) {
         ASSERT_TRUE(m.GetData()->turn);
         EXPECT_FALSE(m.GetData()->turn->username);
         EXPECT_FALSE(m.GetData()->turn->password);
       }},
      {"media status read on the exact event",
       R"({"code":0,"data":{"event":"mediaStatusReport","mediastatus":[{"callid":"c1","sfutid":"s","bweStatus":2.9,"bitrate":900,"lossrate":3,"rtt":-2.9,"ccStatus":"ok","queueDelayStatus":"low"},5,{"callid":7,"bweStatus":"1"}]}})",
       true,
       [](const QuorixMessage& m) {
         const auto& list = *m.GetData()->mediastatus;
         ASSERT_EQ(3u, list.size());
         EXPECT_EQ("c1", Str(list[0]->callid));
         EXPECT_EQ("s", Str(list[0]->sfutid));
         EXPECT_EQ(2, *list[0]->bweStatus);
         EXPECT_EQ(900, *list[0]->bitrate);
         EXPECT_EQ(3, *list[0]->lossrate);
         EXPECT_EQ(-2, *list[0]->rtt);
         EXPECT_EQ("low", Str(list[0]->queueDelayStatus));
         EXPECT_EQ("", Str(list[1]->callid));
         EXPECT_EQ(0, *list[1]->rtt);
         EXPECT_EQ("", Str(list[2]->callid));
         EXPECT_EQ(0, *list[2]->bweStatus);
       }},
      {"media status needs the exact event",
       R"({"code":0,"data":{"event":"mediastatusreport","mediastatus":[{"callid":"c1"}]}})",
       true,
       [](const QuorixMessage& m) {
         EXPECT_EQ("mediastatusreport", Str(m.GetData()->event));
         EXPECT_FALSE(m.GetData()->mediastatus);
       }},
      {"empty media status",
       R"({"code":0,"data":{"event":"mediaStatusReport","mediastatus":[]}})", true,
       [](const QuorixMessage& m) { EXPECT_FALSE(m.GetData()->mediastatus); }},
      {"root booleans, jsep and candidate",
       R"({"code":0,"video":true,"audio":false,"completed":1,"jsep":{"type":"answer","sdp":5},"candidate":{"sdpMLineIndex":1,"sdpMid":"audio","candidate":"candidate:1 1 udp 1 127.0.0.1 9 typ host"}})",
       true,
       [](const QuorixMessage& m) {
         EXPECT_TRUE(*m.GetVideo());
         EXPECT_FALSE(*m.GetAudio());
         EXPECT_FALSE(m.GetCompleted());
         EXPECT_EQ("answer", Str(m.GetJsep()->type));
         EXPECT_FALSE(m.GetJsep()->sdp);
         EXPECT_EQ(1u, *m.GetCandidate()->sdpMLineIndex);
         EXPECT_EQ("audio", Str(m.GetCandidate()->sdpMid));
         EXPECT_EQ("candidate:1 1 udp 1 127.0.0.1 9 typ host",
                   Str(m.GetCandidate()->candidate));
       }},
      {"join answer",
       R"({"code":200,"server":42,"data":{"appid":"app","nonce":"n","timestamp":1700000000,"key":"k","seq":9,"gslb":["g1","g2"],"auth":"a","servers":["s1"],"token":"tok","userid":"u","session":"sess","routers":["r1","r2"],"credential":"cred","description":"ok","callid":"c","callee":"e","code":-5,"agentuid":"ag","enckeyversion":"v1","enckey":"K","enckeyexpire":"x","contentType":"text","content":"hi","jsep":{"type":"offer","sdp":"v=0"},"cdn":{"pull_streams":["p1",3,"p2"]}}})",
       true,
       [](const QuorixMessage& m) {
         EXPECT_EQ(200, *m.GetCode());
         EXPECT_EQ(42u, *m.GetServer());
         const auto d = m.GetData();
         EXPECT_EQ("app", Str(d->appid));
         EXPECT_EQ("n", Str(d->nonce));
         EXPECT_EQ(1700000000u, *d->timestamp);
         EXPECT_EQ("k", Str(d->key));
         EXPECT_EQ(9u, *d->seq);
         EXPECT_EQ((std::vector<std::string>{"g1", "g2"}), *d->gslb);
         EXPECT_EQ("a", Str(d->auth));
         EXPECT_EQ((std::vector<std::string>{"s1"}), *d->servers);
         EXPECT_EQ("tok", Str(d->token));
         EXPECT_EQ("u", Str(d->userid));
         EXPECT_EQ("sess", Str(d->session));
         EXPECT_EQ((std::vector<std::string>{"r1", "r2"}), *d->routers);
         EXPECT_EQ("cred", Str(d->credential));
         EXPECT_EQ("ok", Str(d->description));
         EXPECT_EQ("c", Str(d->callid));
         EXPECT_EQ("e", Str(d->callee));
         EXPECT_EQ(-5, *d->code);
         EXPECT_EQ("ag", Str(d->agentuid));
         EXPECT_EQ("v1", Str(d->enckeyversion));
         EXPECT_EQ("K", Str(d->enckey));
         EXPECT_EQ("x", Str(d->enckeyexpire));
         EXPECT_EQ("text", Str(d->contentType));
         EXPECT_EQ("hi", Str(d->content));
         EXPECT_EQ("offer", Str(d->jsep->type));
         EXPECT_EQ("v=0", Str(d->jsep->sdp));
         EXPECT_EQ((std::vector<std::string>{"p1", "p2"}), *d->cdn->pull_streams);
       }},
      {"credentials",
       R"({"code":0,"data":{"vesk":{"access_key_id":"id","access_key_secret":"sec","security_token":"st","region_endpoint":"re","project":"p","log_store_stats":"ls","log_store_debug":"ld","expiration":123},"brix":{"access_key_id":"bid","access_key_secret":"bsec","security_token":"bst","region_endpoint":"bre","bucket_name":"bn","expiration":"soon"},"turn":{"username":"tu","password":"tp"}}})",
       true,
       [](const QuorixMessage& m) {
         const auto d = m.GetData();
         EXPECT_EQ("id", Str(d->vesk->access_key_id));
         EXPECT_EQ("sec", Str(d->vesk->access_key_secret));
         EXPECT_EQ("st", Str(d->vesk->security_token));
         EXPECT_EQ("re", Str(d->vesk->region_endpoint));
         EXPECT_EQ("p", Str(d->vesk->project));
         EXPECT_EQ("ls", Str(d->vesk->log_store_stats));
         EXPECT_EQ("ld", Str(d->vesk->log_store_debug));
         EXPECT_EQ(123u, *d->vesk->expiration);
         EXPECT_EQ("bn", Str(d->brix->bucket_name));
         EXPECT_EQ("bsec", Str(d->brix->access_key_secret));
         EXPECT_FALSE(d->brix->expiration);  // Text, not a number.
         EXPECT_EQ("tu", Str(d->turn->username));
         EXPECT_EQ("tp", Str(d->turn->password));
       }},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    QuorixMessage message;
    EXPECT_EQ(c.parsed, message.Parse(c.text));
    if (c.check)
      c.check(message);
  }
}

// Numbers outside their member's range, and non-finite ones (strtod reads
// "-nan" and "-inf"), must neither reach a cast nor come out as a value.
TEST(QuorixMessageReaderTest, RangeChecksServerNumbers) {
  struct Case {
    const char* number;
    bool int32_present;
    int32_t int32_value;
    bool uint64_present;
    uint64_t uint64_value;
  };
  const Case cases[] = {
      {"1e300", false, 0, false, 0},
      {"-1e300", false, 0, false, 0},
      {"-nan", false, 0, false, 0},
      {"-inf", false, 0, false, 0},
      {"-infinity", false, 0, false, 0},
      {"18446744073709551616", false, 0, false, 0},  // 2^64.
      {"18446744073709549568", false, 0, true, 18446744073709549568ull},
      {"2147483648", false, 0, true, 2147483648ull},
      {"-2147483649", false, 0, true, 18446744071562067967ull},
      {"-1", true, -1, true, 18446744073709551615ull},
      {"-9223372036854775808", false, 0, true, 9223372036854775808ull},
      {"-9223372036854777856", false, 0, false, 0},  // Below -2^63.
      {"4294967296", false, 0, true, 4294967296ull},
      {"0.5", true, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    const std::string n = c.number;
    QuorixMessage message;
    message.Parse(R"({"code":)" + n + R"(,"server":)" + n +
                  R"(,"data":{"sessions":)" + n + R"(,"seq":)" + n +
                  R"(,"timestamp":)" + n + R"(},"candidate":{"sdpMLineIndex":)" +
                  n + "}}");
    ASSERT_TRUE(message.GetData()) << "the text did not parse";
    EXPECT_EQ(c.int32_present, message.GetCode() != nullptr);
    EXPECT_EQ(c.int32_present, message.GetData()->sessions != nullptr);
    if (c.int32_present) {
      EXPECT_EQ(c.int32_value, *message.GetCode());
      EXPECT_EQ(c.int32_value, *message.GetData()->sessions);
    }
    for (const QuorixUint64& value :
         {message.GetServer(), message.GetData()->seq,
          message.GetData()->timestamp, message.GetCandidate()->sdpMLineIndex}) {
      EXPECT_EQ(c.uint64_present, value != nullptr);
      if (c.uint64_present && value) {
        EXPECT_EQ(c.uint64_value, *value);
      }
    }
  }
}

// Every text member of "data" refuses every other JSON kind.
TEST(QuorixMessageReaderTest, WrongKindsCountAsAbsent) {
  struct Member {
    const char* key;
    QuorixText Data::*text;
  };
  const Member members[] = {
      {"appid", &Data::appid},         {"nonce", &Data::nonce},
      {"key", &Data::key},             {"auth", &Data::auth},
      {"token", &Data::token},         {"userid", &Data::userid},
      {"session", &Data::session},     {"tid", &Data::tid},
      {"Tid", &Data::tid},             {"credential", &Data::credential},
      {"event", &Data::event},         {"contentType", &Data::contentType},
      {"content", &Data::content},     {"callid", &Data::callid},
      {"callee", &Data::callee},       {"description", &Data::description},
      {"enckeyversion", &Data::enckeyversion}, {"enckey", &Data::enckey},
      {"enckeyexpire", &Data::enckeyexpire},   {"agentuid", &Data::agentuid},
  };
  const char* wrong_values[] = {"5", "true", "null", "[\"x\"]", "{\"a\":\"x\"}"};
  for (const Member& member : members) {
    for (const char* value : wrong_values) {
      SCOPED_TRACE(std::string(member.key) + "=" + value);
      QuorixMessage message;
      ASSERT_TRUE(message.Parse(std::string(R"({"code":0,"data":{")") +
                                member.key + "\":" + value + "}}"));
      EXPECT_FALSE(message.GetData().get()->*member.text);
    }
  }
  // Numbers, flags, arrays and objects given in another kind.
  QuorixMessage message;
  ASSERT_TRUE(message.Parse(
      R"({"code":0,"server":"1","video":"true","data":{"timestamp":"1","seq":true,"sessions":"2","code":"3","gslb":"g","servers":{"a":"s"},"routers":"r","publishers":{},"peers":"p","streams":5,"status":"s","jsep":"j","cdn":[],"vesk":"v","brix":1,"turn":[],"slb_ips":"s","slbs":{}},"jsep":[],"candidate":"c"})"));
  const auto d = message.GetData();
  EXPECT_FALSE(message.GetServer());
  EXPECT_FALSE(message.GetVideo());
  EXPECT_FALSE(message.GetJsep());
  EXPECT_FALSE(message.GetCandidate());
  EXPECT_FALSE(d->timestamp);
  EXPECT_FALSE(d->seq);
  EXPECT_FALSE(d->sessions);
  EXPECT_FALSE(d->code);
  EXPECT_FALSE(d->gslb);
  EXPECT_FALSE(d->servers);
  EXPECT_FALSE(d->routers);
  EXPECT_FALSE(d->publishers);
  EXPECT_FALSE(d->peers);
  EXPECT_FALSE(d->streams);
  EXPECT_FALSE(d->status);
  EXPECT_FALSE(d->jsep);
  EXPECT_FALSE(d->cdn);
  EXPECT_FALSE(d->vesk);
  EXPECT_FALSE(d->brix);
  EXPECT_FALSE(d->turn);
  EXPECT_FALSE(d->slb_ips);
}

TEST(QuorixMessageReaderTest, MediaStatusListNeedsRootAndRecord) {
  JTreeValue* tree = jtree_parse(R"({"data":{"mediastatus":[{"callid":"c"}]}})");
  const JTreeObject* root = jtree_value_object(tree);
  auto data = std::make_shared<QuorixMessageData>();
  EXPECT_FALSE(ParseMediaStatusList(nullptr, data));
  EXPECT_FALSE(ParseMediaStatusList(root, nullptr));
  EXPECT_TRUE(ParseMediaStatusList(root, data));
  ASSERT_TRUE(data->mediastatus);
  EXPECT_EQ("c", *(*data->mediastatus)[0]->callid);
  jtree_free(tree);

  // A later empty list keeps the earlier one.
  const auto earlier = data->mediastatus;
  tree = jtree_parse(R"({"data":{"mediastatus":[]}})");
  EXPECT_FALSE(ParseMediaStatusList(jtree_value_object(tree), data));
  EXPECT_EQ(earlier, data->mediastatus);
  jtree_free(tree);
}

TEST(QuorixMessageReaderTest, SplitsLongPollDataLists) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> expected;
  };
  const std::string two_messages =
      R"({"code":0,"data":{"datalist":[{"code":0,"data":{"event":"join","tid":"a"}},)"
      R"( {"code":1 , "data":{"event":"leave","seq":1.25}}]}})";
  const std::vector<Case> cases = {
      {"two messages", two_messages,
       {R"({"code":0,"data":{"event":"join","tid":"a"}})",
        R"({"code":1,"data":{"event":"leave","seq":1.250000}})"}},
      {"a string element", R"({"data":{"datalist":["x",{"code":2}]}})",
       {R"("x")", R"({"code":2})"}},
      {"empty list", R"({"data":{"datalist":[]}})", {R"({"data":{"datalist":[]}})"}},
      {"no list", R"({"code":0,"data":{}})", {R"({"code":0,"data":{}})"}},
      {"list not an array", R"({"data":{"datalist":{"code":0}}})",
       {R"({"data":{"datalist":{"code":0}}})"}},
      {"data not an object", R"({"data":[1]})", {R"({"data":[1]})"}},
      {"root array", R"([{"data":{"datalist":[1]}}])", {R"([{"data":{"datalist":[1]}}])"}},
      {"not json", "<html>", {"<html>"}},
      {"empty text", "", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, ParseLongPollDataList(c.text));
  }
  // What the sessions do with the pieces: a quoted string is refused.
  const std::vector<std::string> parts =
      ParseLongPollDataList(R"({"data":{"datalist":["x",{"code":2}]}})");
  EXPECT_FALSE(QuorixMessage().Parse(parts[0]));
  EXPECT_TRUE(QuorixMessage().Parse(parts[1]));
}

TEST(QuorixMessageTest, CloneSharesValuesButNotMembers) {
  QuorixMessage source;
  ASSERT_TRUE(source.Parse(R"({"code":3,"data":{"tid":"t"},"jsep":{"type":"offer"}})"));
  source.SetEvent(std::make_shared<std::string>("e"));
  std::shared_ptr<QuorixMessage> clone = source.Clone();
  EXPECT_EQ(source.GetData(), clone->GetData());
  EXPECT_EQ(source.GetJsep(), clone->GetJsep());
  EXPECT_EQ(source.GetCode(), clone->GetCode());
  EXPECT_EQ(source.GetEvent(), clone->GetEvent());

  clone->SetCode(std::make_shared<int32_t>(9));
  clone->SetEvent(nullptr);
  EXPECT_EQ(3, *source.GetCode());
  EXPECT_EQ("e", *source.GetEvent());
  EXPECT_EQ(source.ToJson(false), R"({"body":{"code":3,"event":"e","jsep":{"type":"offer"},"data":{}}})");

  // A copy made by the copy constructor shares the same way.
  QuorixMessage copy(source);
  EXPECT_EQ(source.GetData(), copy.GetData());
}

}  // namespace
