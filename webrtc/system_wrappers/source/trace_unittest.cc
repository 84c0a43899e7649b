/*
 * Checks trace lines as the callback receives them: column layout, level filter, cutting of long
 * texts and the API-call delta. The fixture holds a trace reference and installs a recording
 * callback; each test adds lines and reads them back from the recorded list. Print runs inside
 * Trace::Add on the same thread, so a line is there as soon as Add returns.
 */
#include "webrtc/system_wrappers/include/trace.h"

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/rtc_base/platform_thread_types.h"

namespace webrtc {
namespace {

// One recorded Print call. The text is copied because the message lives in a stack buffer of
// AddImpl, and the length is kept apart because it counts the terminator.
struct Line {
  TraceLevel level;
  std::string text;
  int length;
};

class RecordingCallback : public TraceCallback {
 public:
  void Print(TraceLevel level, const char* message, int length) override {
    lines.push_back({level, message, length});
  }
  std::vector<Line> lines;
};

// Holds the trace instance with a recording callback for one test.
class TraceTest : public ::testing::Test {
 protected:
  TraceTest() {
    // The instance must exist first, or SetTraceCallback would return -1.
    Trace::CreateTrace();
    EXPECT_EQ(0, Trace::SetTraceCallback(&callback_));
  }
  ~TraceTest() override {
    // Uninstalls the callback while the instance is still there and before the callback_ member is
    // destroyed.
    Trace::SetTraceCallback(nullptr);
    Trace::ReturnTrace();
    // The filter belongs to the process, not to the instance, so a changed mask would carry over
    // into the next test.
    Trace::set_level_filter(kTraceDefault);
  }

  // The 22-character time field of a line that starts with a level field.
  static std::string TimeField(const Line& line) { return line.text.substr(12, 22); }

  RecordingCallback callback_;
};

// Does without the fixture, because it needs a reference count of zero at the start.
TEST(TraceWithoutInstanceTest, CallbackCannotBeInstalledAndLinesGoNowhere) {
  RecordingCallback callback;
  EXPECT_EQ(-1, Trace::SetTraceCallback(&callback));
  // With no instance this returns before formatting; the later call has an instance but no
  // callback to print to.
  Trace::Add(kTraceWarning, kTraceVoice, -1, "nobody listens");
  Trace::CreateTrace();
  Trace::Add(kTraceWarning, kTraceVoice, -1, "still no callback");
  Trace::ReturnTrace();
  EXPECT_TRUE(callback.lines.empty());
}

TEST_F(TraceTest, WritesTheHeaderFieldsInFrontOfTheText) {
  Trace::Add(kTraceWarning, kTraceVoice, 0x00020005, "value=%d", 42);
  ASSERT_EQ(1u, callback_.lines.size());
  const Line& line = callback_.lines[0];
  EXPECT_EQ(kTraceWarning, line.level);
  // The clock columns vary and match any character, while the padding of the other fields is
  // matched exactly. The group captures the thread id.
  const std::regex layout(R"(WARNING   ; \(..:..:..:... \|.....\)        VOICE:    2     5; +(\d+); value=42)");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(line.text, match, layout)) << line.text;
  EXPECT_EQ(std::to_string(rtc::CurrentThreadId()), match[1].str());
  // "value=42" has 8 characters, and one byte more is the terminator.
  EXPECT_EQ(Trace::kBoilerplateLength + 8 + 1, line.length);
  EXPECT_EQ(static_cast<int>(line.text.size()) + 1, line.length);
}

TEST_F(TraceTest, FormatsModuleAndIdFields) {
  struct Case {
    TraceModule module;
    int32_t id;
    const char* field;
  } cases[] = {
      {kTraceVoice, -1, "       VOICE:         -1;"},
      {kTraceVoice, 0x00020005, "       VOICE:    2     5;"},
      {kTraceRtpRtcp, 0x7fff0001, "    RTP/RTCP:32767     1;"},
      {kTraceRemoteBitrateEstimator, 7, "     BWE RBE:    0     7;"},
      {kTraceUndefined, 3, "                         "},
  };
  // The cases cover an id of -1, a split id, the largest positive engine part (0x7fff is 32767),
  // an id without an engine part, and a module without a name, whose id is left blank too.
  for (const Case& c : cases) {
    callback_.lines.clear();
    Trace::Add(kTraceError, c.module, c.id, "x");
    ASSERT_EQ(1u, callback_.lines.size());
    // The module column follows the 12 characters of level and 22 of time, hence offset 34.
    EXPECT_EQ(c.field, callback_.lines[0].text.substr(34, 25));
  }
}

TEST_F(TraceTest, LevelFieldIsPaddedNameTerseSpacesOrNothing) {
  // Opens the mask so that none of the three levels below is filtered out.
  Trace::set_level_filter(kTraceAll);
  Trace::Add(kTraceModuleCall, kTraceFile, -1, "a");
  Trace::Add(kTraceTerseInfo, kTraceFile, -1, "b");
  Trace::Add(kTraceAll, kTraceFile, -1, "c");  // Not a named level.
  ASSERT_EQ(3u, callback_.lines.size());
  EXPECT_EQ("MODULECALL; (", callback_.lines[0].text.substr(0, 13));
  EXPECT_EQ("            (", callback_.lines[1].text.substr(0, 13));
  EXPECT_EQ('(', callback_.lines[2].text[0]);
  // The 12-character level column is missing; the two ones are the text "c" and the terminator.
  EXPECT_EQ(Trace::kBoilerplateLength - 12 + 1 + 1, callback_.lines[2].length);
}

TEST_F(TraceTest, FilterDropsLevelsOutsideTheMask) {
  Trace::Add(kTraceInfo, kTraceVoice, -1, "debug info is off by default");
  EXPECT_TRUE(callback_.lines.empty());
  // Replaces the mask instead of adding to it, so warnings no longer pass.
  Trace::set_level_filter(kTraceInfo);
  Trace::Add(kTraceInfo, kTraceVoice, -1, "now wanted");
  Trace::Add(kTraceWarning, kTraceVoice, -1, "now filtered");
  ASSERT_EQ(1u, callback_.lines.size());
  EXPECT_EQ(kTraceInfo, callback_.lines[0].level);
}

TEST_F(TraceTest, CutsLongTextsToWhatFitsTheLineBuffer) {
  const std::string text(2000, 'x');
  Trace::Add(kTraceError, kTraceVoice, -1, "%s", text.c_str());
  ASSERT_EQ(1u, callback_.lines.size());
  const Line& line = callback_.lines[0];
  // The substring runs to the end of the line, so this also proves that nothing follows the 950
  // characters.
  EXPECT_EQ(std::string(950, 'x'), line.text.substr(Trace::kBoilerplateLength));
  EXPECT_EQ(1023, line.length);
}

TEST_F(TraceTest, NullFormatGivesAnEmptyText) {
  Trace::Add(kTraceError, kTraceVoice, -1, nullptr);
  ASSERT_EQ(1u, callback_.lines.size());
  // Only the header and the terminator are left.
  EXPECT_EQ(Trace::kBoilerplateLength + 1, callback_.lines[0].length);
}

TEST_F(TraceTest, ApiCallDeltaIsTheMillisecondsSinceThePreviousApiCallLine) {
  // The delta only holds within one second; retry if the lines straddle one.
  for (int attempt = 0; attempt < 10; ++attempt) {
    callback_.lines.clear();
    Trace::Add(kTraceApiCall, kTraceVoice, -1, "first");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // This line must not touch the API-call tick; with a shared tick, the second delta would be
    // counted from here and come out near 0.
    Trace::Add(kTraceError, kTraceVoice, -1, "other class in between");
    Trace::Add(kTraceApiCall, kTraceVoice, -1, "second");
    ASSERT_EQ(3u, callback_.lines.size());
    const std::regex time_field(R"(\((..:..:..):(...) \|(.....)\) )");
    std::smatch first, second;
    std::string first_field = TimeField(callback_.lines[0]);
    // Index 1 is the error line in between.
    std::string second_field = TimeField(callback_.lines[2]);
    ASSERT_TRUE(std::regex_match(first_field, first, time_field)) << first_field;
    ASSERT_TRUE(std::regex_match(second_field, second, time_field)) << second_field;
    // A previous tick of 0 counts as none, so the first line must not fall
    // on a whole second either.
    if (first[1] != second[1] || std::stoi(first[2]) == 0)
      continue;
    // std::stoi skips the leading spaces that pad these columns.
    const int delta = std::stoi(second[2]) - std::stoi(first[2]);
    EXPECT_GE(delta, 20);
    EXPECT_EQ(delta, std::stoi(second[3]));
    return;
  }
  FAIL() << "no two lines within one second";
}

}  // namespace
}  // namespace webrtc
