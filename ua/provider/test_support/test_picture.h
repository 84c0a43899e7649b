#ifndef UA_PROVIDER_TEST_SUPPORT_TEST_PICTURE_H_
#define UA_PROVIDER_TEST_SUPPORT_TEST_PICTURE_H_

#include <string>

#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"

// One picture of ffmpeg's test source `pattern` ("testsrc", "testsrc2") of
// width x height as raw `pix_fmt` bytes; odd sizes are scaled from the next
// even one, which testsrc2 needs. Empty when ffmpeg fails.
inline std::string TestPicture(const std::string& pattern, int width, int height,
                               const std::string& pix_fmt) {
  kiv_test::ScopedTempDir dir;
  const std::string even =
      std::to_string((width + 1) & ~1) + "x" + std::to_string((height + 1) & ~1);
  kiv_test::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", pattern + "=s=" + even, "-vf",
                     "scale=" + std::to_string(width) + ":" + std::to_string(height), "-frames:v",
                     "1", "-f", "rawvideo", "-pix_fmt", pix_fmt, "-y", dir.File("picture.yuv")});
  return dir.Read("picture.yuv");
}

#endif  // UA_PROVIDER_TEST_SUPPORT_TEST_PICTURE_H_
