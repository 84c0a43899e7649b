#ifndef TEST_SUPPORT_FFMPEG_RAW_VIDEO_H_
#define TEST_SUPPORT_FFMPEG_RAW_VIDEO_H_

#include <string>
#include <vector>

namespace kiv_test {

// ffmpeg as the independent reference of raw-video work: conversions,
// filters, PSNR and per-frame MD5 over raw frames held in strings.
//
//   std::string ours = ...;  // yuv420p bytes
//   std::string theirs = FfmpegRawVideo("nv12", 640, 480, input, "transpose=clock", "yuv420p");
//   EXPECT_EQ(theirs, ours);

// Raw frames of `in_pix_fmt` at width x height through the filter graph
// `filter` (none when empty) as raw `out_pix_fmt`; empty when ffmpeg fails.
std::string FfmpegRawVideo(const std::string& in_pix_fmt, int width, int height,
                           const std::string& input, const std::string& filter,
                           const std::string& out_pix_fmt);
// A file of `in_format` (ffmpeg's demuxer name, "mjpeg") decoded to raw
// `out_pix_fmt`.
std::string FfmpegDecode(const std::string& in_format, const std::string& input,
                         const std::string& out_pix_fmt);
// Encodes raw frames of `in_pix_fmt` as a stream of `codec` ("mjpeg").
std::string FfmpegEncode(const std::string& in_pix_fmt, int width, int height,
                         const std::string& input, const std::string& codec);
// The average PSNR in dB that ffmpeg's psnr filter measures between two
// yuv420p streams of the same size; -1 when it fails.
double FfmpegPsnr(int width, int height, const std::string& a, const std::string& b);
// The MD5 of each frame as ffmpeg's framemd5 muxer writes it, for frames
// of `pix_fmt` converted to yuv420p.
std::vector<std::string> FfmpegFrameMd5(const std::string& pix_fmt, int width, int height,
                                        const std::string& input);
// The lowercase hex MD5 of `bytes`, in framemd5's form.
std::string Md5Hex(const std::string& bytes);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_FFMPEG_RAW_VIDEO_H_
