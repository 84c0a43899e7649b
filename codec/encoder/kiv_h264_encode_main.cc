// kiv_h264_encode --size WxH --fps N --bitrate KBPS [--profile camera|screen]
//   [--threads T] [--portable] [options] IN.yuv OUT.264 [RECON.yuv]
// Reads planar 8-bit I420 pictures, codes them through the public encoder as
// the video send path configures it (camera or screen profile) and writes
// the Annex B stream and, when asked, the reconstructed pictures. One line
// per picture on stderr: number, type, bytes. --portable runs every kernel
// in its portable form (the CPU feature word 0), which must give the same
// bytes as the host's instruction sets. Exit 0, or 1 with the
// encoder's error line (a refused size, rate or option never ends in a
// signal).

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "codec/api/codec_api.h"
#include "codec/api/codec_app_def.h"
#include "codec/api/codec_def.h"
#include "codec/common/cpu_features.h"

namespace {

using wels::ISVCEncoder;

constexpr char kUsage[] =
    "usage: kiv_h264_encode --size WxH --fps N --bitrate KBPS [--profile camera|screen] [--threads T]\n"
    "  [--max-bitrate KBPS] [--slices N] [--slice-size BYTES] [--load-balance 0|1] [--cabac] [--high]\n"
    "  [--trellis] [--ltr] [--scene-change] [--qp MIN:MAX] [--deblock IDC:ALPHA:BETA] [--portable]\n"
    "  IN.yuv OUT.264 [RECON.yuv]\n";

// The defaults also mark options that were not given: 0 for the required numbers, which
// ParseOptions refuses, and 0 or -1 for those BuildParams fills in. The QPs use -1 because 0 is
// itself a valid QP.
struct Options {
  int width = 0, height = 0, fps = 0, kbps = 0, max_kbps = 0;
  bool screen = false;
  int threads = 1, slices = 0, slice_size = 0, load_balance = 1;
  bool cabac = false, high = false, trellis = false, ltr = false, scene_change = false, portable = false;
  int min_qp = -1, max_qp = -1;
  int deblock_idc = 0, alpha = 0, beta = 0;
  std::string input, output, recon;
};

// Whole decimal numbers separated by `separator`, `count` of them.
bool ParseNumbers(const char* text, char separator, int count, int* values) {
  // For "640x360" the first number stops at the 'x', the text moves past it, and the second must
  // end the string. "640x" fails because strtol consumes nothing, and "640x360p" because of the
  // trailing letter. The range test keeps the cast to int exact and also refuses the limits strtol
  // returns on overflow.
  for (int i = 0; i < count; ++i) {
    char* end = nullptr;
    const long v = strtol(text, &end, 10);
    if (end == text || v < -1000000000L || v > 1000000000L) return false;
    values[i] = static_cast<int>(v);
    if (i + 1 < count) {
      if (*end != separator) return false;
      text = end + 1;
    } else if (*end != '\0') {
      return false;
    }
  }
  return true;
}

// Expects the arguments without the program name. Options and file names may be mixed in any
// order, and a repeated option keeps its last value. On false, `error` holds the text for the
// user.
bool ParseOptions(int argc, char** argv, Options* o, std::string* error) {
  std::vector<std::string> files;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    // Only a leading "--" makes an option, so a single "-" or "-x" is taken as a file name.
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      files.push_back(arg);
      continue;
    }
    // The switches are matched before the check for a value, so they never swallow the argument
    // after them and may stand last.
    if (arg == "--cabac") { o->cabac = true; continue; }
    if (arg == "--high") { o->high = true; continue; }
    if (arg == "--trellis") { o->trellis = true; continue; }
    if (arg == "--ltr") { o->ltr = true; continue; }
    if (arg == "--scene-change") { o->scene_change = true; continue; }
    if (arg == "--portable") { o->portable = true; continue; }
    if (i + 1 >= argc) {
      *error = arg + " needs a value";
      return false;
    }
    // The next argument is consumed whatever it looks like: "--fps --cabac" is reported as a bad
    // value for --fps.
    const char* value = argv[++i];
    bool ok = true;
    if (arg == "--size") {
      int wh[2];
      ok = ParseNumbers(value, 'x', 2, wh);
      o->width = wh[0];
      o->height = wh[1];
    } else if (arg == "--profile") {
      ok = strcmp(value, "camera") == 0 || strcmp(value, "screen") == 0;
      o->screen = strcmp(value, "screen") == 0;
    } else if (arg == "--qp") {
      int qp[2];
      ok = ParseNumbers(value, ':', 2, qp);
      o->min_qp = qp[0];
      o->max_qp = qp[1];
    } else if (arg == "--deblock") {
      int d[3];
      ok = ParseNumbers(value, ':', 3, d);
      o->deblock_idc = d[0];
      o->alpha = d[1];
      o->beta = d[2];
    } else {
      // The options left each take one whole number, so they share one parse into the field chosen
      // here; null means that no name matched.
      int* target = arg == "--fps"            ? &o->fps
                    : arg == "--bitrate"      ? &o->kbps
                    : arg == "--max-bitrate"  ? &o->max_kbps
                    : arg == "--threads"      ? &o->threads
                    : arg == "--slices"       ? &o->slices
                    : arg == "--slice-size"   ? &o->slice_size
                    : arg == "--load-balance" ? &o->load_balance
                                              : nullptr;
      if (target == nullptr) {
        *error = "unknown option " + arg;
        return false;
      }
      // With a count of 1 the separator is never looked at.
      ok = ParseNumbers(value, 0, 1, target);
    }
    if (!ok) {
      *error = "bad value for " + arg + ": " + value;
      return false;
    }
  }
  // The two or three names are told apart by position alone: input, output, then the optional
  // reconstruction.
  if (files.size() < 2 || files.size() > 3) {
    *error = "expected IN.yuv OUT.264 [RECON.yuv]";
    return false;
  }
  if (o->width <= 0 || o->height <= 0 || o->fps <= 0 || o->kbps <= 0) {
    *error = "--size, --fps and --bitrate must be given and positive";
    return false;
  }
  // I420 chroma is half the luma size in both directions; Encode relies on this when it halves the
  // width, the height and the picture bytes.
  if (o->width % 2 != 0 || o->height % 2 != 0) {
    *error = "the size must be even for I420";
    return false;
  }
  o->input = files[0];
  o->output = files[1];
  if (files.size() == 3) o->recon = files[2];
  return true;
}

// The record the video send path builds: camera in bitrate mode with frame
// skipping and QP 22..34, screen content in quality mode with two temporal
// layers and QP 15..45; the options on top.
wels::SWelsEncParamExt BuildParams(ISVCEncoder* encoder, const Options& o, int width, int height) {
  wels::SWelsEncParamExt p;
  // The encoder's defaults go in first, so fields not set below keep them.
  encoder->GetDefaultParams(&p);
  p.iUsageType = o.screen ? wels::SCREEN_CONTENT_REAL_TIME : wels::CAMERA_VIDEO_REAL_TIME;
  p.SCCOpt = o.screen;
  p.iPicWidth = width;
  p.iPicHeight = height;
  // Without --max-bitrate the ceiling is one and a half times the target: 1000 kbps gives 1500.
  // The options are in kbps and the record in bits per second.
  const int max_kbps = o.max_kbps > 0 ? o.max_kbps : o.kbps * 3 / 2;
  p.iTargetBitrate = o.kbps * 1000;
  p.iMaxBitrate = max_kbps * 1000;
  p.iRCMode = o.screen ? wels::RC_QUALITY_MODE : wels::RC_BITRATE_MODE;
  p.fMaxFrameRate = static_cast<float>(o.fps);
  p.bEnableFrameSkip = true;
  p.uiIntraPeriod = 0;
  p.iTemporalLayerNum = o.screen ? 2 : 1;
  // A QP from the command line wins; otherwise the bound depends on the kind of content.
  p.iMinQp = o.min_qp >= 0 ? o.min_qp : o.screen ? 15 : 22;
  p.iMaxQp = o.max_qp >= 0 ? o.max_qp : o.screen ? 45 : 34;
  p.bEnableSceneChangeDetect = o.scene_change;
  // Clamped because the field is an unsigned short: 70000 becomes 65535 instead of wrapping to
  // 4464, and a negative count becomes 0.
  p.iMultipleThreadIdc = static_cast<unsigned short>(o.threads < 0 ? 0 : o.threads > 65535 ? 65535 : o.threads);
  p.bSliceLoadBalance = o.load_balance != 0;
  // --high turns CABAC on by itself, so --cabac need not be given with it.
  p.iEntropyCodingModeFlag = o.cabac || o.high ? 1 : 0;
  p.bTransform8x8Mode = o.high;
  p.bTrellis = o.trellis;
  if (o.ltr) {
    p.bEnableLongTermReference = true;
    p.iLTRRefNum = 1;
    p.iLtrMarkPeriod = 1;
  }
  p.iLoopFilterDisableIdc = o.deblock_idc;
  p.iLoopFilterAlphaC0Offset = o.alpha;
  p.iLoopFilterBetaOffset = o.beta;
  // This only enables the dump; StartEncoder names its file through a separate option once the
  // encoder is initialised.
  p.bEnableReconDump = !o.recon.empty();
  // The settings of spatial layer 0 repeat those of the whole picture, so size, rate and bitrates
  // have to be changed in both places together.
  wels::SSpatialLayerConfig& layer = p.sSpatialLayers[0];
  layer.iVideoWidth = width;
  layer.iVideoHeight = height;
  layer.fFrameRate = p.fMaxFrameRate;
  layer.iSpatialBitrate = p.iTargetBitrate;
  layer.iMaxSpatialBitrate = p.iMaxBitrate;
  wels::SSliceArgument& slicing = layer.sSliceArgument;
  // A byte limit takes precedence, and --slices is then ignored. Otherwise the slice count follows
  // --slices, or else the thread count: --threads 4 alone gives four slices.
  if (o.slice_size > 0) {
    slicing.uiSliceMode = wels::SM_SIZELIMITED_SLICE;
    slicing.uiSliceNum = 1;
    slicing.uiSliceSizeConstraint = static_cast<unsigned int>(o.slice_size);
  } else {
    const int slices = o.slices > 0 ? o.slices : o.threads > 1 ? o.threads : 1;
    slicing.uiSliceMode = wels::SM_FIXEDSLCNUM_SLICE;
    slicing.uiSliceNum = static_cast<unsigned int>(slices);
  }
  return p;
}

// Camera: initialised at 1920x1920 and brought to the picture size by a
// parameter update, as the send path starts it; screen at its size. Then
// the profile by its option (Baseline, Main under CABAC, High).
int StartEncoder(ISVCEncoder* encoder, const Options& o) {
  // Returns 0 or the encoder's first non-zero result. The encoder is left for the caller to
  // release in either case.
  wels::SWelsEncParamExt p = BuildParams(encoder, o, o.screen ? o.width : 1920, o.screen ? o.height : 1920);
  int result = encoder->InitializeExt(&p);
  if (result != 0) return result;
  if (!o.screen) {
    p = BuildParams(encoder, o, o.width, o.height);
    if ((result = encoder->SetOption(wels::ENCODER_OPTION_SVC_ENCODE_PARAM_EXT, &p)) != 0) return result;
  }
  // --high is tested first, since it also stands for CABAC and would otherwise be lost to Main
  // when both options are given.
  wels::SProfileInfo profile = {0, o.high ? 100 : o.cabac ? 77 : 66};
  if ((result = encoder->SetOption(wels::ENCODER_OPTION_PROFILE, &profile)) != 0) return result;
  if (!o.recon.empty()) {
    // The path pointer belongs to `options`, which main keeps until Encode has returned.
    wels::SReconDumpFile dump = {0, o.recon.c_str()};
    if ((result = encoder->SetOption(wels::ENCODER_OPTION_RECON_DUMP_FILE, &dump)) != 0) return result;
  }
  return 0;
}

void PrintEncoderLine(void*, int level, const char* text) {
  // Lower levels are more severe, so this lets warnings and errors through and drops the chattier
  // messages.
  if (level <= wels::WELS_LOG_WARNING) fprintf(stderr, "%s\n", text);
}

// `format` must hold exactly one %s, which takes `detail`. The returned 1 lets a caller hand the
// result on as the exit status.
int Fail(const char* format, const char* detail) {
  fprintf(stderr, format, detail);
  fputc('\n', stderr);
  return 1;
}

// Writes every NAL unit of the coded layers; returns the bytes written or -1.
int64_t WriteLayers(const wels::SWelsFrameBsInfo& out, FILE* file) {
  int64_t bytes = 0;
  for (int l = 0; l < out.iLayerNum; ++l) {
    const wels::SLayerBsInfo& layer = out.sLayerInfo[l];
    size_t n = 0;
    // The NAL units of a layer lie back to back in pBsBuf, so their lengths are summed and written
    // in one call. A picture without any bytes writes nothing and returns 0, which is no error.
    for (int k = 0; k < layer.iNalCount; ++k) n += static_cast<size_t>(layer.pNalLengthInByte[k]);
    if (n != 0 && fwrite(layer.pBsBuf, 1, n, file) != n) return -1;
    bytes += static_cast<int64_t>(n);
  }
  return bytes;
}

const char* TypeName(int type) {
  switch (type) {
    case wels::videoFrameTypeIDR: return "IDR";
    case wels::videoFrameTypeI: return "I";
    case wels::videoFrameTypeP: return "P";
    case wels::videoFrameTypeSkip: return "skip";
    default: return "?";
  }
}

// The encoder's answer to a refused call, as a line; 1.
int Refused(ISVCEncoder* encoder, const char* call, int result) {
  fprintf(stderr, "kiv_h264_encode: %s refused (%d)\n", call, result);
  encoder->Uninitialize();
  wels::WelsDestroyEncoder(encoder);
  return 1;
}

// The input's pictures one after another: a regular file is mapped, as
// x264 reads raw input, so that no picture is copied before the encoder
// takes it; anything else (a pipe) is read picture by picture.
class InputPictures {
 public:
  InputPictures(const std::string& path, size_t picture_bytes) : picture_bytes_(picture_bytes) {
    fd_ = open(path.c_str(), O_RDONLY);
    struct stat info;
    if (fd_ < 0 || fstat(fd_, &info) != 0) return;
    // An empty file is kept away from mmap, which refuses a length of zero. It falls through to
    // the buffer, as does a file that cannot be mapped, and there the first read reports the end.
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
      void* map = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd_, 0);
      if (map != MAP_FAILED) {
        map_ = static_cast<const uint8_t*>(map);
        map_bytes_ = static_cast<size_t>(info.st_size);
        madvise(map, map_bytes_, MADV_SEQUENTIAL);
        return;
      }
    }
    buffer_.resize(picture_bytes);
  }
  // The buffer path leaves `map_` null, so there is only the descriptor to close. Pointers handed
  // out by Next become invalid here.
  ~InputPictures() {
    if (map_ != nullptr) munmap(const_cast<uint8_t*>(map_), map_bytes_);
    if (fd_ >= 0) close(fd_);
  }
  bool opened() const { return fd_ >= 0; }

  // The next whole picture, or null at the end.
  const uint8_t* Next() {
    // A mapped picture stays valid as long as this object, but one in the buffer only until the
    // next call, so callers should finish with each picture before asking for another.
    if (map_ != nullptr) {
      // An incomplete picture at the end is dropped. At 640x360 a picture has 345600 bytes, so a
      // file of 700000 yields two and leaves 8800 unused. `offset_` never exceeds `map_bytes_`, so
      // the unsigned subtraction cannot wrap.
      if (map_bytes_ - offset_ < picture_bytes_) return nullptr;
      offset_ += picture_bytes_;
      return map_ + offset_ - picture_bytes_;
    }
    size_t got = 0;
    // A pipe may deliver less than was asked for, so reads go on until the picture is whole.
    while (got < picture_bytes_) {
      const ssize_t n = read(fd_, buffer_.data() + got, picture_bytes_ - got);
      if (n <= 0) return nullptr;
      got += static_cast<size_t>(n);
    }
    return buffer_.data();
  }

 private:
  const size_t picture_bytes_;
  int fd_ = -1;
  const uint8_t* map_ = nullptr;
  size_t map_bytes_ = 0, offset_ = 0;
  std::vector<uint8_t> buffer_;
};

int Encode(const Options& options) {
  const int width = options.width, height = options.height;
  // The cast comes first so that the whole product is computed in size_t. One luma plane and two
  // quarter-size chroma planes make 3/2 of the luma samples.
  const size_t frame_bytes = static_cast<size_t>(width) * height * 3 / 2;
  // The input is opened before the output, because fopen with "wb" empties an existing file: a
  // mistyped input name then leaves the old output alone.
  InputPictures in(options.input, frame_bytes);
  if (!in.opened()) return Fail("kiv_h264_encode: cannot read %s", options.input.c_str());
  FILE* out = fopen(options.output.c_str(), "wb");
  if (out == nullptr) {
    return Fail("kiv_h264_encode: cannot write %s", options.output.c_str());
  }
  ISVCEncoder* encoder = nullptr;
  if (wels::WelsCreateEncoder(&encoder) != 0) {
    fclose(out);
    return Fail("kiv_h264_encode: %s", "no encoder");
  }
  // The level and the callback are set before StartEncoder so that messages about refused
  // parameters already reach stderr. Both options take the address of a variable.
  int level = wels::WELS_LOG_WARNING;
  encoder->SetOption(wels::ENCODER_OPTION_TRACE_LEVEL, &level);
  wels::WelsTraceCallback callback = &PrintEncoderLine;
  encoder->SetOption(wels::ENCODER_OPTION_TRACE_CALLBACK, &callback);

  int result = 0;
  int64_t total = 0;
  int frames = 0;
  // Refused has already destroyed the encoder, so the release after the loop belongs to the else
  // branch; moving it below both would release the encoder twice.
  if ((result = StartEncoder(encoder, options)) != 0) {
    result = Refused(encoder, "initialisation", result);
  } else {
    while (const uint8_t* picture = in.Next()) {
      wels::SWelsSourcePicture source = {};
      source.iColorFormat = wels::videoFormatI420;
      source.iPicWidth = width;
      source.iPicHeight = height;
      // The cast only satisfies the field's type. A mapped input is read-only memory, so a write
      // through these pointers would end in a signal.
      source.pData[0] = const_cast<uint8_t*>(picture);
      // The planes follow one another without padding: at 640x360 Cb starts at byte 230400 and Cr
      // at 288000.
      source.pData[1] = source.pData[0] + static_cast<size_t>(width) * height;
      source.pData[2] = source.pData[1] + static_cast<size_t>(width / 2) * (height / 2);
      source.iStride[0] = width;
      source.iStride[1] = source.iStride[2] = width / 2;
      // Milliseconds worked out from the picture number, so rounding does not add up: at 30 fps
      // picture 10 gets 333. The cast keeps the multiplication in 64 bits.
      source.uiTimeStamp = static_cast<int64_t>(frames) * 1000 / options.fps;
      wels::SWelsFrameBsInfo info = {};
      const int encoded = encoder->EncodeFrame(&source, &info);
      if (encoded != 0) {
        fprintf(stderr, "kiv_h264_encode: picture %d refused (%d)\n", frames, encoded);
        result = 1;
        // Leaves the loop instead of the function, so the encoder is still released and the output
        // closed.
        break;
      }
      const int64_t bytes = WriteLayers(info, out);
      if (bytes < 0) {
        result = Fail("kiv_h264_encode: cannot write %s", options.output.c_str());
        break;
      }
      fprintf(stderr, "%d %s %lld\n", frames, TypeName(info.eFrameType), static_cast<long long>(bytes));
      total += bytes;
      // Counts each picture taken by the encoder, including skipped ones with no bytes, which
      // keeps the timestamps in step with the input.
      ++frames;
    }
    encoder->Uninitialize();
    wels::WelsDestroyEncoder(encoder);
  }
  // fclose writes out what stdio still buffers, so a full disk may show only here. An earlier
  // error keeps its own message and is not reported over again.
  if (fclose(out) != 0 && result == 0) result = Fail("kiv_h264_encode: cannot write %s", options.output.c_str());
  if (result == 0) fprintf(stderr, "%d pictures, %lld bytes\n", frames, static_cast<long long>(total));
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc - 1, argv + 1, &options, &error)) {
    fprintf(stderr, "kiv_h264_encode: %s\n%s", error.c_str(), kUsage);
    return 1;
  }
  // The override has to be in place before the encoder is created and to last until Encode
  // returns. The pointer, declared at function level, gives it that lifetime while leaving it
  // optional.
  std::unique_ptr<wels::ScopedCpuFeatureOverrideForTesting> portable;
  if (options.portable) portable.reset(new wels::ScopedCpuFeatureOverrideForTesting(0));
  return Encode(options);
}
