#include "webrtc/api/h5_compatible_flags.h"

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"

namespace {

// Each read of a process-wide flag leaves its value in the verbose log.
TEST(H5CompatibleFlagsTest, ReadsLogTheValue) {
  struct Case {
    void (*set)(bool);
    bool (*get)();
    const char* line;
  };
  const Case cases[] = {{&SetH5CompatibleFlag, &GetH5CompatibleFlag, "check _h5_compatible_flag :"},
                        {&SetAsyncFecDecodeFlag, &GetAsyncFecDecodeFlag, "check _async_fec_decode_flag :"}};
  for (const Case& c : cases) {
    for (bool value : {true, false}) {
      c.set(value);
      kiv_test::CapturingLogSink log;
      EXPECT_EQ(value, c.get());
      EXPECT_EQ(1, log.CountExact(std::string(c.line) + (value ? "1" : "0"))) << c.line << value;
    }
  }
}

}  // namespace
