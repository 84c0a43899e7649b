#ifndef WEBRTC_MODULES_VIDEO_CODING_TEST_X264_ACCESS_UNITS_H_
#define WEBRTC_MODULES_VIDEO_CODING_TEST_X264_ACCESS_UNITS_H_

#include <stdint.h>

#include <string>
#include <vector>

namespace webrtc {

// Whether x264 and ffmpeg are installed.
bool HaveX264Tools();

// The access units of an H.264 stream that x264 makes now from `frames`
// frames of ffmpeg's test pattern at `size` ("176x144"), with `options`
// added to x264's command line; each unit starts with its access unit
// delimiter. Empty when a tool failed.
std::vector<std::vector<uint8_t>> MakeX264AccessUnits(int frames, const std::string& size,
                                                      const std::string& options);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_TEST_X264_ACCESS_UNITS_H_
