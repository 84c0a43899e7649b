// The trace's levels, prefixes, line bound and sink installation.

#include "codec/common/trace.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "pxf/pxf_runtime.h"

namespace wels {
namespace {

struct Line {
  void* context;
  int level;
  std::string text;
};
// The sink is a plain function pointer with no fixture behind it, so Record reaches the current
// test's lines through this global.
std::vector<Line>* g_lines = nullptr;

// Copies the text, which lives in a stack buffer of the caller and is gone after the call.
void Record(void* context, int level, const char* text) { g_lines->push_back({context, level, text}); }

class TraceTest : public ::testing::Test {
 protected:
  TraceTest() {
    // Must precede the installation, which calls Record at once.
    g_lines = &lines_;
    trace_.SetTraceCallback(Record);
    lines_.clear();  // the version line of the installation
    trace_.SetCodecInstance(&instance_);
  }
  ~TraceTest() override {
    // pxf keeps its callback beyond the trace's life. It is cleared before g_lines, so that no pxf
    // line can reach Record with a null list.
    pxf::pxf_set_log_callback(nullptr);
    g_lines = nullptr;
  }
  // Uses the same %p conversion as the trace, so the pointer is spelled the same way on both
  // sides.
  std::string Prefix(const char* word) const {
    char text[64];
    snprintf(text, sizeof(text), "[OpenH264] this = 0x%p, %s", static_cast<const void*>(&instance_), word);
    return text;
  }

  int instance_ = 0;
  std::vector<Line> lines_;
  WelsTrace trace_;
};

TEST_F(TraceTest, DeliversLinesAtOrBelowTheLevelWithTheLevelPrefix) {
  struct Case {
    int level;
    const char* word;
  };
  const Case kCases[] = {{WELS_LOG_ERROR, "Error:"},  {WELS_LOG_WARNING, "Warning:"}, {WELS_LOG_INFO, "Info:"},
                         {WELS_LOG_DEBUG, "Debug:"},  {WELS_LOG_DETAIL, "Detail:"}};
  // Detail is the highest level used, so none of the five cases is filtered out.
  trace_.SetTraceLevel(WELS_LOG_DETAIL);
  for (const Case& c : kCases) {
    lines_.clear();
    WelsLogPrint(trace_.log_context(), c.level, "value %d", 7);
    ASSERT_EQ(1u, lines_.size()) << c.level;
    // No space is added between the prefix and the message: the line ends in "Info:value 7".
    EXPECT_EQ(Prefix(c.word) + "value 7", lines_[0].text);
    EXPECT_EQ(c.level, lines_[0].level);
  }
}

TEST_F(TraceTest, DropsInfoAtTheDefaultLevelUntilTheLevelIsRaised) {
  EXPECT_EQ(WELS_LOG_WARNING, trace_.level());
  WelsLogPrint(trace_.log_context(), WELS_LOG_INFO, "info");
  WelsLogPrint(trace_.log_context(), WELS_LOG_WARNING, "warning");
  // Only the warning arrived; the info line lies above the default level.
  ASSERT_EQ(1u, lines_.size());
  EXPECT_EQ(Prefix("Warning:") + "warning", lines_[0].text);

  trace_.SetTraceLevel(-1);  // ignored
  EXPECT_EQ(WELS_LOG_WARNING, trace_.level());
  trace_.SetTraceLevel(WELS_LOG_INFO);
  WelsLogPrint(trace_.log_context(), WELS_LOG_INFO, "info");
  ASSERT_EQ(2u, lines_.size());
  EXPECT_EQ(Prefix("Info:") + "info", lines_[1].text);
}

TEST_F(TraceTest, CutsLongLinesToTheBufferAndPassesTheSinkContext) {
  int context = 0;
  trace_.SetTraceCallbackContext(&context);
  const std::string long_text(2000, 'x');
  WelsLogPrint(trace_.log_context(), WELS_LOG_ERROR, "%s", long_text.c_str());
  ASSERT_EQ(1u, lines_.size());
  // The 2000 characters and the prefix are cut to 1023, which leaves one byte of the 1024 for the
  // terminator.
  EXPECT_EQ(static_cast<size_t>(kMaxLogLineBytes - 1), lines_[0].text.size());
  EXPECT_EQ(Prefix("Error:"), lines_[0].text.substr(0, Prefix("Error:").size()));
  EXPECT_EQ(&context, lines_[0].context);
}

TEST_F(TraceTest, InstallingASinkDeliversThePxfVersionAtOnceAndRoutesPxfLines) {
  trace_.SetTraceCallback(Record);
  ASSERT_EQ(1u, lines_.size());
  EXPECT_EQ("pxf version: 1.2.1.210224001", lines_[0].text);
  EXPECT_EQ(0, lines_[0].level);
  EXPECT_EQ(nullptr, lines_[0].context);
  EXPECT_EQ(&Record, pxf::pxf_get_log_callback());

  trace_.SetTraceCallback(nullptr);  // no sink: nothing delivered, nothing crashes
  EXPECT_EQ(nullptr, pxf::pxf_get_log_callback());
  WelsLogPrint(trace_.log_context(), WELS_LOG_ERROR, "dropped");
  // Still the one version line from the first installation: a null sink gets no version line, and
  // the error line is dropped.
  EXPECT_EQ(1u, lines_.size());
}

}  // namespace
}  // namespace wels
