/*
 * Compares two picture ID records field by field; values count even when their has_ flags are
 * false, so leftover values make records unequal.
 */
#include "webrtc/modules/rtp_rtcp/include/picture_id_info.h"

namespace webrtc {

bool PictureIdInfo::operator==(const PictureIdInfo& other) const {
  return picid == other.picid && has_tid == other.has_tid && tid == other.tid &&
         has_rpicdelta == other.has_rpicdelta && rpicdelta == other.rpicdelta &&
         has_real_seq_num == other.has_real_seq_num && real_seq_num == other.real_seq_num &&
         d_bit == other.d_bit && e_bit == other.e_bit && w_value == other.w_value;
}

}  // namespace webrtc
