#include "ua/provider/modules/encoded_unit_fragments.h"

#include <vector>

#include "webrtc/common_video/h264/h264_common.h"

// Each fragment starts where the search found the unit's payload: counting
// four bytes of start code per unit would put every unit after a
// three-byte code one byte late, and the packetizer would send bytes of the
// next start code as payload.
bool EncodedUnitFragments(const uint8_t* data, size_t size,
                          webrtc::RTPFragmentationHeader* fragments) {
  const std::vector<webrtc::H264NaluIndex> units = webrtc::H264FindNaluIndices(data, size);
  if (units.empty()) return false;
  fragments->VerifyAndAllocateFragmentationHeader(units.size());
  fragments->fragmentation_count = static_cast<uint16_t>(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    fragments->fragmentation_offset[i] = units[i].payload_start_offset;
    fragments->fragmentation_length[i] = units[i].payload_size;
    fragments->fragmentation_time_diff[i] = 0;
    fragments->fragmentation_pl_type[i] = 0;
  }
  return true;
}
