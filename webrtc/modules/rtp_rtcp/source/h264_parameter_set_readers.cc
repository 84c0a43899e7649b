#include "webrtc/modules/rtp_rtcp/source/h264_parameter_set_readers.h"

#include "webrtc/common_video/h264/pps_id_parser.h"

namespace webrtc {
namespace {

class CommonVideoReaders : public H264ParameterSetReaders {
 public:
  SpsVuiRewriter::ParseResult ParseAndRewriteSps(const uint8_t* buffer, size_t length,
                                                 std::optional<SpsParser::SpsState>* sps,
                                                 std::vector<uint8_t>* destination) const override {
    return SpsVuiRewriter::ParseAndRewriteSps(buffer, length, sps, destination, &optimal_vui_lines_);
  }
  bool ParseSpsPpsIds(const uint8_t* data, size_t length, uint32_t* pps_id, uint32_t* sps_id) const override {
    return PpsIdParser::ParseSpsPpsIds(data, length, pps_id, sps_id);
  }
  std::optional<uint32_t> ParsePpsIdFromSlice(const uint8_t* data, size_t length) const override {
    return PpsIdParser::ParsePpsIdFromSlice(data, length);
  }
  bool IsFirstMBOfSlice(const uint8_t* nalu, size_t length) const override {
    return webrtc::IsFirstMBOfSlice(nalu, length);
  }

 private:
  // Every stream of the process shares these readers.
  mutable rtc::LogSummary optimal_vui_lines_{10000};
};

}  // namespace

const H264ParameterSetReaders& H264ParameterSetReaders::Default() {
  static const CommonVideoReaders* const readers = new CommonVideoReaders();
  return *readers;
}

}  // namespace webrtc
