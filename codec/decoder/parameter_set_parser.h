#ifndef CODEC_DECODER_PARAMETER_SET_PARSER_H_
#define CODEC_DECODER_PARAMETER_SET_PARSER_H_

// Reads SPS, subset SPS and PPS payloads into their records, refusing what
// the decoder does not support and every size beyond the limits of level 5.2
// before anything depends on it. Storing the records is the caller's.

#include <stdint.h>

#include "codec/common/trace.h"
#include "codec/decoder/bit_reader.h"
#include "codec/decoder/parameter_sets.h"

namespace wels {

// Scaling lists of clause 7.3.2.1.1.1 with the fall-back rules of Table 7-2
// (rule A for an SPS; rule B for a PPS, whose sequence-level lists are sps's
// when it has seq_scaling_matrix_present_flag set). 0, a read error or 10016.
int32_t ParseScalingLists(const SSps* sps, PBitStringAux bs, bool pps, bool transform_8x8_mode,
                          uint8_t* present, uint8_t (*lists_4x4)[16], uint8_t (*lists_8x8)[64]);

// An SPS (subset: NAL type 15) into out. 0 with *supported false for a
// profile other than 66, 77, 83, 86, 88 and 100: nothing to store then.
// Refusals and what only exceeds the signalled level are logged to log.
int32_t ParseSpsFields(SLogContext* log, PBitStringAux bs, bool subset, SSubsetSps* out, bool* supported);

// The four cropping offsets (steps of `unit` samples, CropUnit) of a picture
// of width x height macroblocks: 0, or 0x403F4 with its log line when a
// pair passes 8 steps a macroblock or leaves no sample.
int32_t CheckCropWindow(SLogContext* log, uint32_t left, uint32_t right, uint32_t top, uint32_t bottom,
                        uint32_t width_mbs, uint32_t height_mbs, int32_t unit);

// A PPS into out; sps_of_id[id] is the stored SPS of each id, or null. With
// picture_size the PPS carries a picture size and cropping window after
// bottom_field_pic_order_in_frame_present_flag (resolution-change mode).
int32_t ParsePpsFields(SLogContext* log, PBitStringAux bs, const SSps* const sps_of_id[32], bool picture_size,
                       SPps* out);

}  // namespace wels

#endif  // CODEC_DECODER_PARAMETER_SET_PARSER_H_
