#ifndef CODEC_ENCODER_PARAM_SET_TEST_SUPPORT_H_
#define CODEC_ENCODER_PARAM_SET_TEST_SUPPORT_H_

// Test helpers of the parameter sets (header only): an Annex B stream built
// from RBSPs the syntax writers produce, read back by ffmpeg's
// trace_headers and by the decoder's parameter-set parsing.

#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "codec/decoder/bit_reader.h"
#include "codec/decoder/parameter_set_parser.h"
#include "codec/decoder/x264_stream.h"
#include "codec/encoder/bs_writer.h"
#include "codec/encoder/nal_encap.h"

namespace wels_test {

// The RBSP a writer produces (up to 4096 bytes).
inline std::vector<uint8_t> Rbsp(const std::function<void(wels::SBsWriter*)>& write) {
  std::vector<uint8_t> buffer(4096);
  wels::SBsWriter bs;
  wels::InitBits(&bs, buffer.data(), static_cast<int32_t>(buffer.size()));
  write(&bs);
  buffer.resize(wels::BsGetBytesWritten(&bs));
  return buffer;
}

// A decoder bit reader over an RBSP that ends in its trailing bits.
inline int32_t StartRbspReader(const std::vector<uint8_t>& rbsp, wels::SBitStringAux* bs) {
  const int32_t bits = static_cast<int32_t>(rbsp.size() * 8) - wels::BsGetTrailingBits(rbsp.back());
  return wels::DecInitBits(bs, rbsp.data(), bits);
}

// NAL units appended to an Annex B stream, written to a temporary file for
// ffmpeg.
class AnnexBStream {
 public:
  AnnexBStream() {
    char path[] = "/tmp/param_sets_XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    path_ = path;
  }
  ~AnnexBStream() { unlink(path_.c_str()); }
  AnnexBStream(const AnnexBStream&) = delete;
  AnnexBStream& operator=(const AnnexBStream&) = delete;

  // Appends one unit of type; false when it cannot be encapsulated.
  bool Add(int32_t type, std::vector<uint8_t> rbsp, uint8_t nal_ref_idc = 3) {
    wels::SNalListEntry nal{rbsp.data(), static_cast<int32_t>(rbsp.size()), 0, nal_ref_idc, type, 0};
    std::vector<uint8_t> unit(16 + 2 * rbsp.size());
    int32_t written = 0;
    if (wels::WelsEncodeNal(&nal, nullptr, static_cast<int32_t>(unit.size()), unit.data(), &written) != 0)
      return false;
    bytes_.insert(bytes_.end(), unit.begin(), unit.begin() + written);
    return true;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

  // The stream's sections of this title as trace_headers prints them.
  std::vector<TraceSection> Trace(const std::string& title) const {
    FILE* f = fopen(path_.c_str(), "wb");
    if (f == nullptr) return {};
    fwrite(bytes_.data(), 1, bytes_.size(), f);
    fclose(f);
    return TraceHeaderSections(path_, title);
  }

 private:
  std::string path_;
  std::vector<uint8_t> bytes_;
};

// The value of a field of one trace section, or -1 when it is not there.
inline int64_t Field(const TraceSection& section, const std::string& name) {
  for (const auto& field : section) {
    if (field.first == name) return field.second;
  }
  return -1;
}

inline bool HaveFfmpeg() { return system("command -v ffmpeg >/dev/null") == 0; }

}  // namespace wels_test

#endif  // CODEC_ENCODER_PARAM_SET_TEST_SUPPORT_H_
