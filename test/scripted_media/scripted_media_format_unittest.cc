/*
 * Pins the two text formats of scripted media: the JSON script that tells a channel what to send,
 * and the JSON lines a recorder appends. Parsing and formatting are checked against literal text,
 * and writing and reading are checked together through files in a temporary directory.
 */
#include "test/scripted_media/scripted_media_format.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/scripted_media/scripted_media_recorder.h"
#include "test/support/scoped_temp_dir.h"

namespace kiv_test {
namespace {

// Rows sit on both sides of each limit: count 1000000 passes and 1000001 is refused. Payload type
// 128 fails the range check, while 96 is in range and fails only the list of known types.
TEST(ScriptedMediaScriptTest, AcceptsOnlyScriptsAChannelCanSend) {
  struct Case {
    const char* text;
    bool accepted;
    // The order is rate, count, payload_type, so {50, 5, 111} for a text that gives only count
    // pins the defaults 50 and 111.
    ScriptedMediaScript expected;  // when accepted
    const char* error;             // when refused
  } cases[] = {
      {"{\"count\": 5}", true, {50, 5, 111}, ""},
      {"{\"rate\": 1000, \"count\": 1000000, \"payload_type\": 127}", true, {1000, 1000000, 127}, ""},
      {"{\"rate\": 1, \"count\": 1, \"payload_type\": 0}", true, {1, 1, 0}, ""},
      {"{\"count\": 3, \"payload_type\": 8}", true, {50, 3, 8}, ""},
      {"{}", false, {}, "count is missing"},
      {"{\"count\": 0}", false, {}, "count is not an integer from 1 to 1000000"},
      {"{\"count\": 1000001}", false, {}, "count is not an integer from 1 to 1000000"},
      {"{\"count\": 2.5}", false, {}, "count is not an integer from 1 to 1000000"},
      {"{\"count\": \"5\"}", false, {}, "count is not a number"},
      {"{\"count\": 5, \"rate\": 0}", false, {}, "rate is not an integer from 1 to 1000"},
      {"{\"count\": 5, \"rate\": 1001}", false, {}, "rate is not an integer from 1 to 1000"},
      {"{\"count\": 5, \"rate\": null}", false, {}, "rate is not a number"},
      {"{\"count\": 5, \"payload_type\": 96}", false, {}, "payload_type 96 is not one of 111, 127, 0, 8"},
      {"{\"count\": 5, \"payload_type\": 128}", false, {}, "payload_type is not an integer from 0 to 127"},
      {"[5]", false, {}, "not a JSON object"},
      {"{\"count\": 5", false, {}, "not a JSON object"},
      {"", false, {}, "not a JSON object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScriptedMediaScript script;
    script.rate = -7;  // untouched on refusal
    std::string error;
    ASSERT_EQ(c.accepted, ParseScriptedMediaScript(c.text, &script, &error)) << error;
    if (c.accepted) {
      EXPECT_EQ(c.expected.rate, script.rate);
      EXPECT_EQ(c.expected.count, script.count);
      EXPECT_EQ(c.expected.payload_type, script.payload_type);
    } else {
      EXPECT_EQ(c.error, error);
      // -7 is no valid rate, so finding it again shows that the parser stored no rate before it
      // refused the text.
      EXPECT_EQ(-7, script.rate);
    }
  }
}

TEST(ScriptedMediaScriptTest, WrittenScriptReadsBackAndAMissingOneIsSaidSo) {
  ScopedTempDir dir;
  ScriptedMediaScript script;
  std::string error;
  EXPECT_FALSE(ReadScriptedMediaScript(dir.path(), &script, &error));
  // The voice channel compares against this exact text to tell a missing script from a refused
  // one, so the wording is part of the contract.
  EXPECT_EQ("no script file", error);

  // All three values differ from the defaults or are required, so a field lost on the way to the
  // file or back would show.
  ASSERT_TRUE(WriteScriptedMediaScript(dir.path(), {25, 40, 127}));
  ASSERT_TRUE(ReadScriptedMediaScript(dir.path(), &script, &error)) << error;
  EXPECT_EQ(25, script.rate);
  EXPECT_EQ(40, script.count);
  EXPECT_EQ(127, script.payload_type);
}

TEST(ScriptedMediaRecordsTest, RecordsReadBackInOrderAndAHalfWrittenLineIsSkipped) {
  ScopedTempDir dir;
  ScriptedMediaRecord sent;
  sent.event = "rtp_sent";
  sent.kind = "audio";
  sent.channel = 2;
  // The largest SSRC; passing through a signed 32-bit integer would turn it into -1.
  sent.ssrc = 4294967295u;
  sent.seq = 65535;
  sent.payload_type = 111;
  sent.size = 15;
  sent.packets_sent = 3;
  sent.bytes_sent = 45;
  sent.send_failures = 1;
  ScriptedMediaRecord started;
  started.event = "sending";
  started.kind = "audio";
  started.channel = 2;
  started.ssrc = 7;
  started.rate = 50;
  started.count = 9;
  started.payload_type = 0;
  // The whole line is compared, which pins the key order and also that rate and count, never set
  // on this record, are left out.
  EXPECT_EQ(
      "{\"event\":\"rtp_sent\",\"kind\":\"audio\",\"channel\":2,\"ssrc\":4294967295,"
      "\"seq\":65535,\"payload_type\":111,\"size\":15,\"packets_sent\":3,"
      "\"bytes_sent\":45,\"send_failures\":1}",
      FormatScriptedMediaRecord(sent));
  {
    ScriptedMediaRecorder recorder(dir.path());
    recorder.Write(started);
    recorder.Write(sent);
  }
  // A writer caught in the middle of a line.
  const std::string whole = dir.Read(kScriptedMediaRecordsFile);
  // The fragment lacks its closing brace and newline; the two whole lines before it must still be
  // returned.
  dir.Write(kScriptedMediaRecordsFile, whole + "{\"event\":\"rtp_se");

  std::vector<ScriptedMediaRecord> records = ReadScriptedMediaRecords(dir.path());
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ("sending", records[0].event);
  EXPECT_EQ(50, records[0].rate);
  EXPECT_EQ(9, records[0].count);
  EXPECT_EQ(0, records[0].payload_type);
  // An unset seq reads back as -1, because 0 is a real sequence number.
  EXPECT_EQ(-1, records[0].seq);
  const ScriptedMediaRecord& read = records[1];
  EXPECT_EQ("rtp_sent", read.event);
  EXPECT_EQ("audio", read.kind);
  EXPECT_EQ(2, read.channel);
  EXPECT_EQ(4294967295u, read.ssrc);
  EXPECT_EQ(65535, read.seq);
  EXPECT_EQ(111, read.payload_type);
  EXPECT_EQ(15, read.size);
  EXPECT_EQ(3, read.packets_sent);
  EXPECT_EQ(45, read.bytes_sent);
  EXPECT_EQ(1, read.send_failures);
}

// The empty name returns before open(), and the missing directory makes open() fail, since O_CREAT
// creates a file but not its parent. Both leave the descriptor negative, which turns Write() into
// a no-op.
TEST(ScriptedMediaRecordsTest, NoDirectoryOrNoFileRecordsNothing) {
  ScriptedMediaRecord record;
  record.event = "send_stream";
  ScriptedMediaRecorder nowhere("");
  nowhere.Write(record);  // no crash, no file
  ScriptedMediaRecorder missing("/nonexistent-scripted-media-dir");
  missing.Write(record);
  EXPECT_TRUE(ReadScriptedMediaRecords("/nonexistent-scripted-media-dir").empty());
}

}  // namespace
}  // namespace kiv_test
