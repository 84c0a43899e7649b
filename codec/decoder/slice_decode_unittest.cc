/*
 * Compares decoded pictures with ffmpeg's for streams that x264 encodes at test time, and covers
 * what x264 is not used for with hand-built or cut streams. The comparisons run over option
 * tables: each row is encoded, hashed by ffmpeg, then decoded through the API and through the
 * command line tool. Hashes are compared picture by picture, so a single differing sample fails a
 * row. Tests that need the external programs skip themselves when those are missing. The slice
 * group test writes its own parameter sets and I_PCM slices, and the truncation test reads
 * failures from the decoder's log.
 */
#include "codec/decoder/slice_decode.h"

#include <stdio.h>
#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "codec/decoder/test_bits.h"
#include "codec/decoder/test_frame_md5.h"
#include "codec/decoder/x264_stream.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

// An x264 stream of an ffmpeg source made at test time, with ffmpeg's
// framemd5 of it.
class SourceStream {
 public:
  // Everything is made in the constructor: a private directory, the raw source, the encoded stream
  // and its hashes. A failed step shows only as empty bytes or too few hashes, which the callers
  // check.
  SourceStream(const std::string& source, const std::string& size, int frames, const std::string& x264_options) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char dir_template[] = "/tmp/cavlc_stream_XXXXXX";
    dir_ = mkdtemp(dir_template);
    path_ = dir_ + "/out.264";
    wels_test::Run("ffmpeg -loglevel error -y -f lavfi -i '" + Source(source, size) + "' -frames:v " +
                   std::to_string(frames) + " -pix_fmt yuv420p " + dir_ + "/in.y4m");
    wels_test::Run("x264 --quiet " + x264_options + " -o " + path_ + " " + dir_ + "/in.y4m 2>&1");
    bytes_ = wels_test::ReadFile(path_);
    // The reference hashes come from the encoded stream and not from the raw input, because
    // encoding is lossy.
    md5_ = FfmpegFrameMd5(bytes_);
  }

  // ffmpeg's framemd5 of any stream, each picture at its own size.
  static std::vector<std::string> FfmpegFrameMd5(const std::vector<uint8_t>& bytes) {
    char dir_template[] = "/tmp/cavlc_md5_XXXXXX";
    const std::string dir = mkdtemp(dir_template);
    const std::string path = dir + "/s.264";
    FILE* f = fopen(path.c_str(), "wb");
    if (f != nullptr) {
      fwrite(bytes.data(), 1, bytes.size(), f);
      fclose(f);
    }
    std::vector<std::string> hashes;
    // Without -autoscale 0, ffmpeg would scale later pictures to the size of the first, and
    // streams that change size could not be compared.
    std::istringstream lines(
        wels_test::Run("ffmpeg -loglevel error -f h264 -i " + path + " -autoscale 0 -f framemd5 - 2>&1"));
    std::string line;
    while (std::getline(lines, line)) {
      // The header lines of framemd5 start with '#'.
      if (line.empty() || line[0] == '#') continue;
      const size_t comma = line.rfind(',');
      // The hash is the last field of a line: from "0, 0, 0, 1, 38016, abc" this takes "abc",
      // without the leading space.
      if (comma != std::string::npos) hashes.push_back(line.substr(line.find_first_not_of(' ', comma + 1)));
    }
    wels_test::Run("rm -rf " + dir);
    return hashes;
  }
  // Removes the stream and whatever was written beside it, so path() is of use only while the
  // object lives.
  ~SourceStream() { wels_test::Run("rm -rf " + dir_); }
  // A copy would remove the same directory a second time, while the other object still names it.
  SourceStream(const SourceStream&) = delete;
  SourceStream& operator=(const SourceStream&) = delete;

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  const std::vector<std::string>& md5() const { return md5_; }
  const std::string& path() const { return path_; }

 private:
  static std::string Source(const std::string& source, const std::string& size) {
    // The names are shorthands for ffmpeg filter graphs. Noise adds changing grain that is costly
    // to code, and fade brightens over the first 20 frames, which gives weighted prediction
    // something to do. A name not listed here gives the plain test pattern.
    if (source == "mandelbrot") return "mandelbrot=size=" + size + ":rate=30";
    if (source == "noise") return "testsrc2=size=" + size + ":rate=30,noise=alls=80:allf=t+u";
    if (source == "fade") return "testsrc2=size=" + size + ":rate=30,fade=in:0:20";
    return "testsrc2=size=" + size + ":rate=30";
  }
  std::string dir_;
  std::string path_;
  std::vector<uint8_t> bytes_;
  std::vector<std::string> md5_;
};

// One row of a table. It holds bare pointers, so strings built at run time must outlive it.
struct Fixture {
  const char* source;
  const char* size;
  int frames;
  const char* options;
};

// Ends in a space because the row's own options are appended directly.
const char kBaseline[] = "--profile baseline --bframes 0 ";

// Our pictures of `bytes` under CPU word 0 and the host word, without
// concealment and with the decoder wrapper's method 2, equal ffmpeg's.
void ExpectDecodesTo(const std::vector<uint8_t>& bytes, const std::vector<std::string>& md5, bool grey,
                     const std::string& what) {
  // Four runs per stream: two CPU settings, each with two concealment methods. An intact stream
  // must look the same in all of them.
  for (bool host : {false, true}) {
    for (int concealment : {ERROR_CON_DISABLE, ERROR_CON_SLICE_COPY}) {
      const wels_test::DecodedStream ours = wels_test::DecodeStream(bytes, host, 0, concealment);
      const std::string run = what + " host " + std::to_string(host) + " method " + std::to_string(concealment);
      // A fatal check, since the loop below indexes both lists by the same number.
      ASSERT_EQ(ours.md5.size(), md5.size()) << run;
      for (size_t i = 0; i < ours.md5.size(); ++i) EXPECT_EQ(ours.md5[i], md5[i]) << run << " frame " << i;
      for (int32_t state : ours.states) EXPECT_EQ(state, 0) << run;
      // The hashes cover the chroma too, but this also states directly that the planes are grey.
      if (grey) {
        EXPECT_TRUE(ours.chroma_grey) << run;
      }
    }
  }
}

// The md5 of each picture the decode tool writes for the stream at `path`,
// each at the size its line names.
std::vector<std::string> ToolFrameMd5(const std::string& path) {
  // Written next to the stream, so it goes away with the stream's directory.
  const std::string out = path + ".yuv";
  std::istringstream lines(wels_test::Run(std::string(KIV_H264_DECODE) + " " + path + " " + out + " 2>&1"));
  const std::vector<uint8_t> file = wels_test::ReadFile(out);
  const std::string bytes(file.begin(), file.end());
  std::vector<std::string> hashes;
  size_t offset = 0;
  std::string line;
  int number = 0, width = 0, height = 0;
  while (std::getline(lines, line)) {
    // Lines that do not start with a number and a size, such as messages, are passed over.
    if (sscanf(line.c_str(), "%d %dx%d", &number, &width, &height) != 3) continue;
    // 4:2:0 takes one and a half bytes per pixel: 176 x 144 gives 38016.
    const size_t size = static_cast<size_t>(width) * height * 3 / 2;
    // If the file is shorter than its lines claim, the list ends early and the caller's comparison
    // fails on its length.
    if (offset + size > bytes.size()) break;
    hashes.push_back(kiv_test::Md5Hex(bytes.substr(offset, size)));
    offset += size;
  }
  return hashes;
}

// Through the API and through the decode tool, ffmpeg's pictures.
void ExpectFrameMd5Equal(const Fixture& f, const std::string& options) {
  SourceStream stream(f.source, f.size, f.frames, options);
  // These two checks separate a failed encode from a decoding error. They end only this helper, so
  // the caller's loop goes on to its next row.
  ASSERT_FALSE(stream.bytes().empty()) << options;
  ASSERT_EQ(static_cast<int>(stream.md5().size()), f.frames) << options;
  // The option text itself tells whether the stream has no chroma.
  ExpectDecodesTo(stream.bytes(), stream.md5(), options.find("i400") != std::string::npos, options);
  EXPECT_EQ(ToolFrameMd5(stream.path()), stream.md5()) << "kiv_h264_decode " << options;
}

// Makes a comma-separated list for x264's matrix options. Counting(16, 6) begins
// 6,13,20,27,34,41,8, since 42 % 40 is 2. Values stay between from and from + 39, so none is zero
// for the starts used here, and the uneven order shows up entries that land in the wrong place.
std::string Counting(int n, int from) {
  std::string list;
  for (int i = 0; i < n; ++i) list += (i ? "," : "") + std::to_string(from + (i * 7) % 40);
  return list;
}

TEST(SliceDecodeTest, BaselineStreamsDecodeToFfmpegsFrames) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  const Fixture fixtures[] = {
      {"testsrc2", "176x144", 6, "--keyint 3"},
      {"mandelbrot", "176x144", 5, ""},
      {"noise", "176x144", 3, "--qp 1"},
      {"testsrc2", "176x144", 8, "--ref 4"},
      {"testsrc2", "176x144", 6, "--ref 16 --keyint 600 --no-scenecut"},
      {"testsrc2", "176x144", 4, "--slices 4"},
      {"mandelbrot", "176x144", 4, "--slice-max-size 800"},
      {"testsrc2", "176x144", 4, "--constrained-intra"},
      {"testsrc2", "176x144", 6, "--intra-refresh"},
      {"testsrc2", "176x144", 4, "--deblock -6:-6"},
      {"testsrc2", "176x144", 4, "--deblock 6:6"},
      {"testsrc2", "176x144", 4, "--no-deblock"},
      {"testsrc2", "176x144", 4, "--chroma-qp-offset 6"},
      {"testsrc2", "176x144", 4, "--chroma-qp-offset -6"},
      // 8x4, 4x8 and 4x4 partitions: no vector predicts from a later sub-macroblock.
      {"testsrc2", "176x144", 3, "--partitions all"},
      {"fade", "320x240", 8, "--partitions all --ref 8 --mixed-refs --subme 7"},
      {"testsrc2", "854x480", 3, ""},
      {"mandelbrot", "1920x1080", 2, "--ref 1"},
  };
  for (const Fixture& f : fixtures) ExpectFrameMd5Equal(f, kBaseline + std::string(f.options));
}

// The kernel tables chosen by each of these CPU words give the same pictures.
TEST(SliceDecodeTest, KernelTablesOfEveryCpuWordGiveTheSamePictures) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  // High profile with the 8x8 transform and two references, so that more kinds of kernels take
  // part than in a Baseline stream.
  SourceStream stream("mandelbrot", "176x144", 5, "--profile high --no-cabac --bframes 0 --8x8dct --ref 2");
  // Without this check, a failed encode could pass by comparing empty lists.
  ASSERT_EQ(5u, stream.md5().size());
  for (uint32_t word : {0x0u, 0x2u, 0x8u, 0xAu, 0x20Au}) {
    EXPECT_EQ(stream.md5(), wels_test::DecodeStream(stream.bytes(), false, word).md5) << word;
  }
}

TEST(SliceDecodeTest, MainAndHighProfileCavlcStreamsDecodeToFfmpegsFrames) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  // CABAC is switched off, so the 8x8 transform, scaling matrices, weights and missing chroma are
  // all tried with CAVLC parsing.
  const char kHigh[] = "--profile high --no-cabac --bframes 0 ";
  const Fixture fixtures[] = {
      {"testsrc2", "176x144", 4, "--8x8dct"},
      {"mandelbrot", "176x144", 4, "--cqm jvt"},
      {"fade", "176x144", 8, "--weightp 2 --ref 3"},
      {"testsrc2", "176x144", 3, "--output-csp i400"},
      {"fade", "176x144", 6, "--output-csp i400 --weightp 2 --ref 2"},
      {"testsrc2", "200x120", 3, "--output-csp i400"},  // cropped by single samples
      {"mandelbrot", "320x240", 6, "--8x8dct --partitions all --weightp 2 --ref 4"},
      // Levels past prefix 15, which only the Baseline, Main and Extended profiles forbid.
      {"noise", "320x240", 3, "--8x8dct --qp 1"},
      {"noise", "176x144", 3, "--cqm jvt --qp 12"},
  };
  for (const Fixture& f : fixtures) ExpectFrameMd5Equal(f, kHigh + std::string(f.options));
  // Uneven lists that differ from both the flat and the default ones, so the transmitted values
  // have to reach the dequantiser in the right order.
  const std::string custom = "--8x8dct --cqm4 " + Counting(16, 6) + " --cqm8 " + Counting(64, 10);
  ExpectFrameMd5Equal({"mandelbrot", "176x144", 4, ""}, kHigh + custom);
  ExpectFrameMd5Equal({"fade", "176x144", 6, ""}, "--profile main --no-cabac --bframes 0 --weightp 2 --ref 2");
}

TEST(SliceDecodeTest, CabacIntraStreamsDecodeToFfmpegsFrames) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  // A key frame interval of 1 makes all pictures intra, which tries CABAC intra parsing without
  // any P slices.
  const char kIntra[] = "--bframes 0 --keyint 1 ";
  const Fixture fixtures[] = {
      {"testsrc2", "176x144", 3, "--profile main"},
      {"mandelbrot", "176x144", 3, "--profile high"},
      {"mandelbrot", "176x144", 2, "--profile high --cqm jvt"},
      {"noise", "176x144", 2, "--profile high --qp 1"},
      {"testsrc2", "176x144", 2, "--profile high --output-csp i400"},
      {"testsrc2", "176x144", 3, "--profile main --slices 4 --constrained-intra --deblock -6:-6"},
      {"testsrc2", "176x144", 2, "--profile main --slice-max-size 1200 --deblock 6:6"},
      {"testsrc2", "854x480", 2, "--profile high"},
      {"mandelbrot", "1920x1080", 1, "--profile high"},
  };
  for (const Fixture& f : fixtures) ExpectFrameMd5Equal(f, kIntra + std::string(f.options));
  const std::string custom = "--profile high --8x8dct --cqm4 " + Counting(16, 6) + " --cqm8 " + Counting(64, 10);
  ExpectFrameMd5Equal({"mandelbrot", "176x144", 2, ""}, kIntra + custom);
}

TEST(SliceDecodeTest, CabacStreamsWithPSlicesDecodeToFfmpegsFrames) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  // With P slices, CABAC parsing also covers skips, vectors and reference indices, and its
  // contexts are set up for each slice.
  const char kMain[] = "--profile main --bframes 0 ";
  const Fixture fixtures[] = {
      {"testsrc2", "176x144", 6, "--keyint 3"},
      {"mandelbrot", "176x144", 5, ""},
      {"noise", "176x144", 3, "--qp 1"},
      {"testsrc2", "176x144", 8, "--ref 4 --subme 9 --partitions all"},
      {"testsrc2", "176x144", 6, "--ref 16 --keyint 600 --no-scenecut"},
      {"testsrc2", "176x144", 4, "--slices 4 --constrained-intra"},
      {"mandelbrot", "176x144", 4, "--slice-max-size 800 --deblock -6:-6"},
      {"testsrc2", "176x144", 6, "--intra-refresh --chroma-qp-offset 6"},
      {"fade", "176x144", 8, "--weightp 2 --ref 3"},
      {"testsrc2", "176x144", 4, "--profile high --8x8dct --partitions all"},
      {"mandelbrot", "176x144", 4, "--profile high --cqm jvt --8x8dct"},
      {"fade", "176x144", 6, "--profile high --output-csp i400 --weightp 2 --ref 2"},
      {"testsrc2", "176x144", 4, "--slice-max-size 1200 --deblock 6:6"},
      {"testsrc2", "176x144", 4, "--no-deblock --chroma-qp-offset -6"},
      {"testsrc2", "176x144", 4, "--profile high --output-csp i400"},
      {"testsrc2", "200x120", 3, "--profile high --output-csp i400"},
      {"testsrc2", "854x480", 3, ""},
      {"mandelbrot", "1920x1080", 2, "--profile high"},
  };
  for (const Fixture& f : fixtures) ExpectFrameMd5Equal(f, kMain + std::string(f.options));
  const std::string custom = "--profile high --8x8dct --cqm4 " + Counting(16, 6) + " --cqm8 " + Counting(64, 10);
  ExpectFrameMd5Equal({"mandelbrot", "176x144", 4, ""}, kMain + custom);
}

// Streams one after another: a new size, other scaling lists under the same
// parameter-set ids, a grey stream after a coloured one of the same size.
TEST(SliceDecodeTest, ConcatenatedStreamsDecodeToFfmpegsFrames) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  const std::string high = "--profile high --no-cabac --bframes 0 ";
  struct Pair {
    Fixture first, second;
  };
  // Kept in a named string because the table below stores only its c_str() pointer.
  const std::string other_lists = "--8x8dct --cqm4 " + Counting(16, 30);
  const Pair pairs[] = {
      {{"testsrc2", "176x144", 3, "--profile baseline --bframes 0"},
       {"mandelbrot", "640x360", 3, "--profile baseline --bframes 0"}},
      {{"testsrc2", "176x144", 3, "--cqm jvt --8x8dct"},
       {"testsrc2", "176x144", 3, other_lists.c_str()}},
      {{"testsrc2", "176x144", 3, "--weightp 2"}, {"fade", "176x144", 4, "--output-csp i400 --weightp 2"}},
  };
  for (const Pair& p : pairs) {
    // Only option texts that start with the Baseline profile are used as they stand; the others
    // get the High profile prefix.
    const std::string a_options = (std::string(p.first.options).find("baseline") == 0 ? "" : high) + p.first.options;
    const std::string b_options = (std::string(p.second.options).find("baseline") == 0 ? "" : high) + p.second.options;
    SourceStream a(p.first.source, p.first.size, p.first.frames, a_options);
    SourceStream b(p.second.source, p.second.size, p.second.frames, b_options);
    std::vector<uint8_t> both = a.bytes();
    both.insert(both.end(), b.bytes().begin(), b.bytes().end());
    // Hashed from the joined bytes, so ffmpeg goes through the same change of stream as our
    // decoder.
    const std::vector<std::string> md5 = SourceStream::FfmpegFrameMd5(both);
    ASSERT_EQ(static_cast<int>(md5.size()), p.first.frames + p.second.frames) << a_options << " + " << b_options;
    // Passed as not grey even when the second stream is, because the first one's pictures have
    // colour. The grey part is decoded by itself below.
    ExpectDecodesTo(both, md5, false, a_options + " + " + b_options);
    if (b_options.find("i400") != std::string::npos) {
      const wels_test::DecodedStream tail = wels_test::DecodeStream(b.bytes(), true);
      EXPECT_TRUE(tail.chroma_grey);
    }
  }
}

}  // namespace
}  // namespace wels

namespace wels {
namespace {

// The callback is installed before its context, so a line logged in between arrives with a null
// context and is dropped.
void KeepLine(void* context, int, const char* text) {
  if (context != nullptr) static_cast<std::vector<std::string>*>(context)->push_back(text);
}

// The slice failures a decoder logs for `au`, decoded after `before`.
std::vector<int> SliceFailures(const std::vector<uint8_t>& before, const std::vector<uint8_t>& au) {
  std::vector<std::string> lines;
  {
    // The decoder lives in its own block and is gone before the lines are read, so nothing is
    // added to them meanwhile.
    CWelsDecoder decoder;
    int level = WELS_LOG_WARNING;
    decoder.SetOption(DECODER_OPTION_TRACE_LEVEL, &level);
    WelsTraceCallback sink = &KeepLine;
    decoder.SetOption(DECODER_OPTION_TRACE_CALLBACK, &sink);
    void* context = &lines;
    decoder.SetOption(DECODER_OPTION_TRACE_CALLBACK_CONTEXT, &context);
    SDecodingParam param = {};
    param.uiTargetDqLayer = 255;
    decoder.Initialize(&param);
    unsigned char* planes[3];
    SWelsDecBufferInfo info = {};
    if (!before.empty()) decoder.DecodeFrameNoDelay(before.data(), static_cast<int>(before.size()), planes, &info);
    // Only messages about the access unit under test count; those from start-up and from the
    // preceding unit are dropped.
    lines.clear();
    decoder.DecodeFrameNoDelay(au.data(), static_cast<int>(au.size()), planes, &info);
  }
  std::vector<int> failures;
  for (const std::string& line : lines) {
    static const std::string kFailed = "DecodeCurrentAccessUnit() failed (";
    const size_t at = line.find(kFailed);
    // atoi stops at the first character that is not a digit, so the rest of the message does no
    // harm.
    if (at != std::string::npos) failures.push_back(atoi(line.c_str() + at + kFailed.size()));
  }
  return failures;
}

// A NAL unit of `header` over the bit text `rbsp`, its payload escaped.
std::vector<uint8_t> NalUnit(uint8_t header, const std::string& rbsp) {
  // A four-byte start code and the header byte. The header values used here are not zero, so
  // counting zeros can start with the payload.
  std::vector<uint8_t> out = {0, 0, 0, 1, header};
  int zeros = 0;
  // The appended 1 is the stop bit that ends the payload.
  for (uint8_t byte : wels_test::Bits(rbsp + "1")) {
    // Two zero bytes followed by a value up to 3 could look like a start code, so a 3 goes in
    // between: 0 0 1 becomes 0 0 3 1. The count then starts over, as the inserted byte breaks the
    // run of zeros.
    if (zeros == 2 && byte <= 3) {
      out.push_back(3);
      zeros = 0;
    }
    out.push_back(byte);
    zeros = byte == 0 ? zeros + 1 : 0;
  }
  return out;
}

// Each macroblock has its own range of luma, 16..31 for the first and 76..91 for the second, so a
// misplaced one is noticed. The largest value, for macroblock 3 and row 15, is 211 and fits a
// byte.
uint8_t PcmLuma(int mb, int row) { return static_cast<uint8_t>(16 + 60 * mb + row); }
// The eight combinations run from 100 to 167 without a repeat, so swapped planes are noticed as
// well.
uint8_t PcmChroma(int mb, int plane) { return static_cast<uint8_t>(100 + 20 * mb + 7 * plane); }

// An IDR slice of I_PCM macroblocks `mbs`, the first one first_mb_in_slice.
std::vector<uint8_t> PcmSlice(const std::vector<int>& mbs) {
  using wels_test::Se;
  using wels_test::U;
  using wels_test::Ue;
  // The fields must match the parameter sets built in the test below; the 4 bits of frame number,
  // for one, follow from its sequence set. Deblocking stays on but leaves the samples alone,
  // because I_PCM macroblocks are filtered as QP 0.
  std::string bits = Ue(mbs[0]) + Ue(7) + Ue(0) + U(4, 0) + Ue(0) + U(1, 0) + U(1, 0) + Se(0) + Ue(0) + Se(0) + Se(0);
  for (int mb : mbs) {
    bits += Ue(25);
    // I_PCM samples start on a byte boundary. With 29 bits written, 3 zeros are added; with a
    // multiple of 8, none. The header byte is outside this string, but being a whole byte it does
    // not shift the alignment.
    bits += std::string((8 - bits.size() % 8) % 8, '0');
    for (int row = 0; row < 16; ++row) {
      for (int c = 0; c < 16; ++c) bits += U(8, PcmLuma(mb, row));
    }
    for (int plane = 0; plane < 2; ++plane) {
      for (int i = 0; i < 64; ++i) bits += U(8, PcmChroma(mb, plane));
    }
  }
  // 0x65 marks an IDR slice with the highest reference priority.
  return NalUnit(0x65, bits);
}

// Two dispersed slice groups over 2x2 macroblocks: the first slice holds
// macroblocks 0 and 3, the second 1 and 2, each landing where its group puts it.
TEST(SliceDecodeTest, SlicesOfDispersedSliceGroupsFillTheirOwnMacroblocks) {
  using wels_test::Se;
  using wels_test::U;
  using wels_test::Ue;
  // The two Ue(1) after the reference frame fields are width and height in macroblocks minus one,
  // which gives 32 x 32 pixels.
  std::vector<uint8_t> au = NalUnit(0x67, U(8, 66) + U(8, 0) + U(8, 30) + Ue(0) + Ue(0) + Ue(2) + Ue(1) + U(1, 0) +
                                              Ue(1) + Ue(1) + U(1, 1) + U(1, 1) + U(1, 0) + U(1, 0));
  // The picture set asks for two slice groups of map type 1, the dispersed one. On a 2x2 picture
  // that is a checkerboard, with macroblocks 0 and 3 in one group and 1 and 2 in the other, and
  // the slices follow it. All units go into one buffer and are decoded as one access unit.
  for (const auto& unit :
       {NalUnit(0x68, Ue(0) + Ue(0) + U(1, 0) + U(1, 0) + Ue(1) + Ue(1) + Ue(0) + Ue(0) + U(1, 0) + U(2, 0) + Se(0) +
                          Se(0) + Se(0) + U(1, 1) + U(1, 0) + U(1, 0)),
        PcmSlice({0, 3}), PcmSlice({1, 2})}) {
    au.insert(au.end(), unit.begin(), unit.end());
  }
  CWelsDecoder decoder;
  SDecodingParam param = {};
  param.uiTargetDqLayer = 255;
  ASSERT_EQ(decoder.Initialize(&param), 0);
  unsigned char* planes[3] = {nullptr, nullptr, nullptr};
  SWelsDecBufferInfo info = {};
  ASSERT_EQ(decoder.DecodeFrameNoDelay(au.data(), static_cast<int>(au.size()), planes, &info), 0);
  ASSERT_EQ(info.iBufferStatus, 1);
  ASSERT_EQ(info.iWidth, 32);
  ASSERT_EQ(info.iHeight, 32);
  for (int mb = 0; mb < 4; ++mb) {
    // Macroblock numbers run in raster order whatever slice they came from: number 3 belongs at
    // (16, 16).
    const int x = 16 * (mb % 2), y = 16 * (mb / 2);
    for (int row = 0; row < 16; ++row) {
      for (int c = 0; c < 16; ++c) {
        ASSERT_EQ(planes[0][(y + row) * info.iStride[0] + x + c], PcmLuma(mb, row)) << mb << " " << row << " " << c;
      }
    }
    for (int plane = 0; plane < 2; ++plane) {
      for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(planes[1 + plane][(y / 2 + i / 8) * info.iStride[1] + x / 2 + i % 8], PcmChroma(mb, plane)) << mb;
      }
    }
  }
}

// Every truncation of a picture's slice data fails for want of data: the
// reader stops at the slice end, whatever the bytes beyond would make.
TEST(SliceDecodeTest, EveryTruncatedSliceFailsForWantOfData) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  // The two option sets cover CAVLC with and without the 8x8 transform. The tiny noisy picture
  // keeps the slices long in content while the number of cuts stays manageable.
  for (const char* options : {"--profile baseline --bframes 0 --keyint 2", "--profile high --no-cabac --bframes 0 --8x8dct"}) {
    SourceStream stream("noise", "48x32", 2, options);
    const auto units = wels_test::AccessUnitRanges(stream.bytes());
    // One access unit for each of the two frames.
    ASSERT_EQ(2u, units.size());
    const std::vector<uint8_t> idr(stream.bytes().begin() + units[0].first, stream.bytes().begin() + units[0].second);
    for (const auto& unit : units) {
      const std::vector<uint8_t> au(stream.bytes().begin() + unit.first, stream.bytes().begin() + unit.second);
      // The second access unit needs the first one decoded before it, or it could fail for want of
      // a reference and not for want of data.
      const std::vector<uint8_t> before = unit.first > 0 ? idr : std::vector<uint8_t>();
      // The last unit of the access unit is its slice; cut it after its header bytes.
      size_t slice = 0;
      // Each start code found overwrites the one before, so the last one wins and slice ends up at
      // the header byte of the last unit.
      for (size_t i = 0; i + 3 < au.size(); ++i) {
        if (au[i] == 0 && au[i + 1] == 0 && au[i + 2] == 1) slice = i + 3;
      }
      int cuts = 0;
      // Tries each length short of the full one, from 8 bytes into the slice unit, so the uncut
      // unit is never among them.
      for (size_t end = slice + 8; end < au.size(); ++end) {
        const std::vector<uint8_t> cut(au.begin(), au.begin() + end);
        // A new decoder is used for each cut, so no state is left over from the one before.
        for (int failure : SliceFailures(before, cut)) {
          ++cuts;
          EXPECT_TRUE(failure == ERR_INFO_READ_OVERFLOW || failure == 0x72724) << options << " end " << end << ": " << failure;
        }
      }
      // Guards against a loop that checked nothing, for instance if the log message it looks for
      // were no longer written.
      EXPECT_GT(cuts, 0) << options;
    }
  }
}

}  // namespace
}  // namespace wels
