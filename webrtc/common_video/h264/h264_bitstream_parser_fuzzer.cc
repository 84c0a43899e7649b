// Every H.264 reader over the fuzzer's bytes, as an Annex B stream and as
// single NAL unit payloads: the readers never pass their input, and a QP
// they report lies in 0..51.

#include <stdint.h>
#include <stdlib.h>

#include "webrtc/common_video/h264/h264_bitstream_parser.h"
#include "webrtc/common_video/h264/pps_id_parser.h"
#include "webrtc/common_video/h264/sps_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  webrtc::H264BitstreamParser parser;
  parser.ParseBitstream(data, size);
  int qp = -1;
  if (parser.GetLastSliceQp(&qp) && (qp < 0 || qp > 51)) abort();

  webrtc::SpsParser::ParseSps(data, size);
  webrtc::PpsIdParser::ParsePps(data, size);
  webrtc::PpsIdParser::ParsePpsIdFromSlice(data, size);
  uint32_t pps_id = 0;
  uint32_t sps_id = 0;
  webrtc::PpsIdParser::ParseSpsPpsIds(data, size, &pps_id, &sps_id);
  webrtc::IsFirstMBOfSlice(data, size);
  return 0;
}
