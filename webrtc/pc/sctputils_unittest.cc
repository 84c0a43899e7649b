/*
 * Checks the OPEN and OPEN_ACK codec from three sides: against fixed bytes, against its own
 * parser, and against tshark as an independent reader. OpenVectors feeds both the byte comparison
 * and the dissector test, so a vector added there must give the wire bytes and tshark's wording
 * together. The refusal tests cover texts that are too long and messages that break off, matching
 * the logged warning as well as the result. The dissector test needs tshark and text2pcap and is
 * skipped without them.
 */
#include "webrtc/pc/sctputils.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "test/support/capturing_log_sink.h"
#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"

namespace webrtc {
namespace {

rtc::CopyOnWriteBuffer Bytes(const std::vector<uint8_t>& bytes) {
  return rtc::CopyOnWriteBuffer(bytes.data(), bytes.size());
}

std::vector<uint8_t> ToVector(const rtc::CopyOnWriteBuffer& buffer) {
  return std::vector<uint8_t>(buffer.cdata(), buffer.cdata() + buffer.size());
}

// A limit of -1 means unset; the fields not named here keep DataChannelInit's defaults.
DataChannelInit Config(bool ordered, int max_retransmits,
                       int max_retransmit_time, const std::string& protocol) {
  DataChannelInit config;
  config.ordered = ordered;
  config.maxRetransmits = max_retransmits;
  config.maxRetransmitTime = max_retransmit_time;
  config.protocol = protocol;
  return config;
}

// One OPEN message in three forms: the settings, the wire bytes and the dissector's text. The name
// only labels failures.
struct OpenVector {
  const char* name;
  std::string label;
  DataChannelInit config;
  std::vector<uint8_t> bytes;
  // What tshark's data channel dissector shows for it.
  std::vector<std::string> decoded;
};

// The vectors cover both kinds of limit and none. In the second, the parameter bytes 0x0B 0xB8 are
// 11 * 256 + 184 = 3000; in the first, channel type 0x81 is 0x01 with the unordered bit 0x80.
std::vector<OpenVector> OpenVectors() {
  return {
      {"rexmit unordered", "chat", Config(false, 5, -1, ""),
       {0x03, 0x81, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x04, 0x00, 0x00,
        'c', 'h', 'a', 't'},
       {"Message type: DATA_CHANNEL_OPEN_REQUEST (3)",
        "Channel type: DATA_CHANNEL_PARTIAL_RELIABLE_REXMIT_UNORDERED (129)",
        "Reliability parameter: 5", "Label: chat", "Protocol: "}},
      {"timed ordered", "chat", Config(true, -1, 3000, ""),
       {0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x0B, 0xB8, 0x00, 0x04, 0x00, 0x00,
        'c', 'h', 'a', 't'},
       {"Message type: DATA_CHANNEL_OPEN_REQUEST (3)",
        "Channel type: DATA_CHANNEL_PARTIAL_RELIABLE_TIMED (2)",
        "Reliability parameter: 3000", "Label: chat", "Protocol: "}},
      {"reliable with protocol", "", Config(true, -1, -1, "json"),
       {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04,
        'j', 's', 'o', 'n'},
       {"Message type: DATA_CHANNEL_OPEN_REQUEST (3)",
        "Channel type: DATA_CHANNEL_RELIABLE (0)", "Reliability parameter: 0",
        "Label: ", "Protocol: json"}},
  };
}

TEST(SctpUtilsTest, WritesOpenMessagesAndReadsThemBack) {
  for (const OpenVector& v : OpenVectors()) {
    rtc::CopyOnWriteBuffer payload;
    ASSERT_TRUE(WriteDataChannelOpenMessage(v.label, v.config, &payload));
    EXPECT_EQ(v.bytes, ToVector(payload)) << v.name;
    EXPECT_TRUE(IsOpenMessage(payload));

    // Label and protocol start non-empty to show that the parser appends to them instead of
    // replacing them.
    std::string label = "x";
    DataChannelInit parsed;
    parsed.id = 9;  // left alone
    parsed.protocol = "y";
    ASSERT_TRUE(ParseDataChannelOpenMessage(payload, &label, &parsed)) << v.name;
    EXPECT_EQ("x" + v.label, label);
    EXPECT_EQ("y" + v.config.protocol, parsed.protocol);
    EXPECT_EQ(v.config.ordered, parsed.ordered) << v.name;
    EXPECT_EQ(v.config.maxRetransmits, parsed.maxRetransmits) << v.name;
    EXPECT_EQ(v.config.maxRetransmitTime, parsed.maxRetransmitTime) << v.name;
    EXPECT_EQ(9, parsed.id);
  }
  rtc::CopyOnWriteBuffer ack;
  WriteDataChannelOpenAckMessage(&ack);
  EXPECT_EQ(std::vector<uint8_t>{0x02}, ToVector(ack));
  EXPECT_TRUE(ParseDataChannelOpenAckMessage(ack));
  EXPECT_FALSE(IsOpenMessage(ack));

  // Unknown channel types are taken, ordered; trailing bytes are ignored.
  std::string label;
  DataChannelInit parsed;
  // Type 0x7F matches no known kind, so the parameter 1 must not become a limit. The label length
  // is 1, which takes 'l' and leaves 0xEE unread.
  EXPECT_TRUE(ParseDataChannelOpenMessage(
      Bytes({0x03, 0x7F, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 'l', 0xEE}), &label, &parsed));
  EXPECT_TRUE(parsed.ordered);
  EXPECT_EQ(-1, parsed.maxRetransmits);
  EXPECT_EQ("l", label);
}

TEST(SctpUtilsTest, RefusesTextsTheLengthFieldsWouldCut) {
  rtc::CopyOnWriteBuffer payload;
  // Exactly 65535 characters, the largest value a 16-bit length field holds; one more must be
  // refused.
  const std::string longest(kMaxOpenMessageStringLength, 'a');
  EXPECT_TRUE(WriteDataChannelOpenMessage(longest, DataChannelInit(), &payload));
  // The 12 is the fixed header: type 1, channel type 1, priority 2, parameter 4 and two lengths of
  // 2 each.
  EXPECT_EQ(12 + kMaxOpenMessageStringLength, payload.size());
  // A fresh buffer shared by both refusals, one for the label and one for the protocol, so that
  // its size shows whether either wrote anything.
  rtc::CopyOnWriteBuffer untouched;
  EXPECT_FALSE(WriteDataChannelOpenMessage(longest + "a", DataChannelInit(), &untouched));
  EXPECT_FALSE(WriteDataChannelOpenMessage(
      "chat", Config(true, -1, -1, longest + "a"), &untouched));
  EXPECT_EQ(0u, untouched.size());
}

TEST(SctpUtilsTest, EachShortOpenMessageNamesTheFieldMissing) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::string warning;
  };
  // Each row breaks off inside or just before the field its warning names. {0x03, 0x00, 0x00}
  // holds one of the two priority bytes. In the last row label length 1 takes 'a', leaving only
  // 'b' for a protocol of 3. The texts must match the logged ones letter for letter, spelling
  // included.
  const Case cases[] = {
      {{}, "Could not read OPEN message type."},
      {{0x02}, "Data Channel OPEN message of unexpected type: \x02"},
      {{0x03}, "Could not read OPEN message channel type."},
      {{0x03, 0x00, 0x00}, "Could not read OPEN message reliabilility prioirty."},
      {{0x03, 0x00, 0, 0, 0, 0, 0}, "Could not read OPEN message reliabilility param."},
      {{0x03, 0x00, 0, 0, 0, 0, 0, 0, 0}, "Could not read OPEN message label length."},
      {{0x03, 0x00, 0, 0, 0, 0, 0, 0, 0, 1, 0},
       "Could not read OPEN message protocol length."},
      {{0x03, 0x00, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 'a', 'b'},
       "Could not read OPEN message label"},
      {{0x03, 0x00, 0, 0, 0, 0, 0, 0, 0, 1, 0, 3, 'a', 'b'},
       "Could not read OPEN message protocol."},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so that the count covers this parse alone.
    kiv_test::CapturingLogSink log(rtc::LS_WARNING);
    std::string label;
    DataChannelInit config;
    EXPECT_FALSE(ParseDataChannelOpenMessage(Bytes(c.bytes), &label, &config))
        << c.warning;
    // Exactly one warning: parsing must stop at the first missing field and not go on to report
    // later ones.
    EXPECT_EQ(1, log.CountExact(c.warning)) << c.warning;
  }
  struct AckCase {
    std::vector<uint8_t> bytes;
    std::string warning;
  };
  const AckCase ack_cases[] = {
      {{}, "Could not read OPEN_ACK message type."},
      {{0x03}, "Data Channel OPEN_ACK message of unexpected type: \x03"},
  };
  for (const AckCase& c : ack_cases) {
    kiv_test::CapturingLogSink log(rtc::LS_WARNING);
    EXPECT_FALSE(ParseDataChannelOpenAckMessage(Bytes(c.bytes)));
    EXPECT_EQ(1, log.CountExact(c.warning)) << c.warning;
  }
  // IsOpenMessage shares the parser's warning for an empty payload, though it reads the byte by
  // itself.
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  EXPECT_FALSE(IsOpenMessage(Bytes({})));
  EXPECT_EQ(1, log.CountExact("Could not read OPEN message type."));
}

// Looks for an executable in each PATH directory, as a shell would; an unset PATH finds nothing.
bool OnPath(const std::string& program) {
  const char* path = getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (access((dir + "/" + program).c_str(), X_OK) == 0)
      return true;
  }
  return false;
}

// The dissector's lines for |payload| carried as one SCTP DATA chunk of
// PPID 50 (WebRTC control), as text2pcap wraps a hex dump.
std::string Dissect(const kiv_test::ScopedTempDir& dir, const std::string& name,
                    const rtc::CopyOnWriteBuffer& payload) {
  std::ostringstream dump;
  // text2pcap expects an offset before the bytes. The whole message goes on one line at offset 0,
  // such as "0000 03 81 00".
  dump << "0000";
  // Room for a space, two hex digits and the terminating null.
  char hex[4];
  for (size_t i = 0; i < payload.size(); ++i) {
    snprintf(hex, sizeof(hex), " %02x", payload.cdata()[i]);
    dump << hex;
  }
  dump << "\n";
  const std::string text = dir.Write(name + ".txt", dump.str());
  const std::string pcap = dir.File(name + ".pcap");
  // The -S values are source port, destination port and PPID. The PPID of 50 is what leads tshark
  // to decode the payload as a data channel control message.
  kiv_test::ChildProcess wrap({"text2pcap", "-q", "-S", "5000,5000,50", text, pcap},
                              true);
  wrap.ReadAll(60000);
  // Without a capture there is nothing to dissect, so tshark is not started.
  if (wrap.Wait(60000) != 0)
    return "";
  kiv_test::ChildProcess tshark({"tshark", "-r", pcap, "-V"}, true);
  std::string decoded = tshark.ReadAll(120000);
  // The exit status is not checked here; the caller judges the decoded text.
  tshark.Wait(60000);
  return decoded;
}

TEST(SctpUtilsTest, OpenAndOpenAckDecodeInAnIndependentDissector) {
  // Both tools are optional on a machine, so their absence skips the test instead of failing it.
  if (!OnPath("tshark") || !OnPath("text2pcap"))
    GTEST_SKIP() << "tshark and text2pcap are needed to dissect the messages";
  kiv_test::ScopedTempDir dir;
  ASSERT_FALSE(dir.path().empty());
  int index = 0;
  for (const OpenVector& v : OpenVectors()) {
    rtc::CopyOnWriteBuffer payload;
    ASSERT_TRUE(WriteDataChannelOpenMessage(v.label, v.config, &payload));
    // The running index gives each vector its own files: open0, open1, open2.
    const std::string decoded =
        Dissect(dir, "open" + std::to_string(index++), payload);
    // Checked first, since the field lines below mean nothing if tshark did not recognise the
    // protocol; the full output is printed to show why.
    ASSERT_NE(std::string::npos, decoded.find("WebRTC Datachannel Protocol"))
        << v.name << "\n" << decoded;
    // The indentation and the newline pin the whole line, so "Reliability parameter: 5" would not
    // be satisfied by a value of 50.
    for (const std::string& line : v.decoded)
      EXPECT_NE(std::string::npos, decoded.find("    " + line + "\n"))
          << v.name << ": " << line << "\n" << decoded;
  }
  rtc::CopyOnWriteBuffer ack;
  WriteDataChannelOpenAckMessage(&ack);
  const std::string decoded = Dissect(dir, "ack", ack);
  EXPECT_NE(std::string::npos, decoded.find("Message type: DATA_CHANNEL_ACK (2)"))
      << decoded;
}

}  // namespace
}  // namespace webrtc
