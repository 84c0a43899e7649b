#ifndef TEST_SUPPORT_VIDEO_TOOLS_H_
#define TEST_SUPPORT_VIDEO_TOOLS_H_

#include <stdint.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kiv_test {

// The independent video tools (x264, ffmpeg, ffprobe) as tests use them:
// streams made at test time and what the tools read from ours.

// Whether x264, ffmpeg and ffprobe are all on PATH.
bool HaveVideoTools();

// Runs `argv` to its end; its stdout and stderr together.
std::string RunTool(const std::vector<std::string>& argv, int timeout_ms = 300000);

// Encodes `frames` pictures of ffmpeg's testsrc2 pattern of `size`
// ("176x144") with x264 and `options` into `dir`/`name`; the path, or empty
// when the tools failed.
std::string MakeX264Stream(const std::string& dir, const std::string& name, const std::string& size,
                           int frames, const std::vector<std::string>& options);

std::vector<uint8_t> ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// One syntax structure as ffmpeg's trace_headers prints it: its title
// ("Sequence Parameter Set", "Slice Header", ...) and fields in order.
struct TraceSection {
  std::string title;
  std::vector<std::pair<std::string, int64_t>> fields;
  // The first field of that name.
  std::optional<int64_t> Get(const std::string& name) const;
};

// The sections of every packet of a stream in the container `format`
// ("h264" for raw H.264, "ivf"), in stream order (the demuxer's copy of the
// parameter sets left out).
std::vector<TraceSection> TraceHeaders(const std::string& path, const std::string& format = "h264");

// Encodes `frames` pictures of testsrc2 of `size` with ffmpeg's `encoder`
// ("libvpx", "libvpx-vp9") and `options` into the IVF file `dir`/`name`,
// each frame on its own (VP9 superframes split); the path, or empty.
std::string MakeVpxIvf(const std::string& dir, const std::string& name, const std::string& encoder,
                       const std::string& size, int frames, const std::vector<std::string>& options);

// The frames of an IVF file, as its frame records hold them.
std::vector<std::vector<uint8_t>> ReadIvfFrames(const std::string& path);

// The hashes of `ffmpeg -f framemd5` over the decoded frames of `path`
// (`input_options` go before -i, e.g. {"-f", "h264"}).
std::vector<std::string> FrameMd5(const std::string& path,
                                  const std::vector<std::string>& input_options = {});

}  // namespace kiv_test

#endif  // TEST_SUPPORT_VIDEO_TOOLS_H_
