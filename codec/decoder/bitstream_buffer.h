#ifndef CODEC_DECODER_BITSTREAM_BUFFER_H_
#define CODEC_DECODER_BITSTREAM_BUFFER_H_

// The decoder's input side: the raw buffer NAL units are unescaped into, its
// growth and the access-unit size limit, the parse-only output buffers, and
// the slice-group maps of the PPSs in use.

#include <stdint.h>

#include "codec/api/codec_def.h"
#include "codec/decoder/decoder_context.h"

namespace wels {

constexpr int32_t kMaxAccessUnitBytes = 7077888;
constexpr int32_t kInitialRawBufferBytes = 3145728;
// The raw buffer holds three access units at most.
constexpr int32_t kMaxRawBufferBytes = 3 * kMaxAccessUnitBytes;
// Zeroed bytes past pLimit: readers look a few bytes beyond a NAL unit that
// may end right at the limit.
constexpr int32_t kRawBufferTailRoom = 16;
constexpr int32_t kInitialParserNalCount = 130;
constexpr int32_t kMaxParserNalCount = 36866;

// Cuts one input buffer of start-code delimited NAL units, unescapes each
// into the raw buffer and parses, stores and decodes them; the context's
// iErrorCode (4 without any start code).
int32_t DecodeBitstreamBuffer(PWelsDecoderContext ctx, const uint8_t* input, int32_t input_len, uint8_t** dst,
                              SWelsDecBufferInfo* info);

// The access-unit list, the raw buffer and, parsing only, the parser output;
// 0, 1 out of memory or 3 without a context.
int32_t WelsInitStaticMemory(PWelsDecoderContext ctx);
// Also frees the context's parameter record.
void ReleaseStaticMemory(PWelsDecoderContext ctx);

// 0; 1 when the raw buffer could not grow to three times the input; 2 for an
// input above the access-unit limit.
int32_t CheckAccessUnitSize(PWelsDecoderContext ctx, int32_t input_len);
int32_t ExpandBsBuffer(PWelsDecoderContext ctx, int32_t input_len);
// Parsing only: room for wanted NAL lengths; 0, 1 or 2 without an array.
int32_t GrowNalLengthArray(PWelsDecoderContext ctx, int32_t wanted);
// Parsing only: the slice that got the list's last record, src its received
// bytes from the start code on, is kept for the parser output in the form it
// is emitted: a 4-byte start code and its bytes without trailing zeros; a
// slice of the scalable extension (type 20) becomes a plain one (type 5 for
// an IDR, else 1, its nal_ref_idc kept) without the three extension bytes.
void SaveSliceBytes(PWelsDecoderContext ctx, const uint8_t* src, int32_t src_len);

// Slice-group maps. Results 0, 1 out of memory, 4 invalid argument, 1062
// for a map type that is not built.
constexpr int32_t kFmoMapTypeUnsupported = 1062;
int32_t FmoParamUpdate(SFmo* fmo, const SSps* sps, const SPps* pps, int32_t* active_count, CMemoryAlign* memory);
void ReleaseSliceGroupMaps(SFmo* fmo, int32_t count, int32_t* active_count, CMemoryAlign* memory);
// The group of a macroblock, -1 outside the map.
int32_t SliceGroupOfMb(const SFmo* fmo, int32_t mb);
// The next macroblock of mb's group, -1 at the end or outside the map.
int32_t NextMbInSliceGroup(const SFmo* fmo, int32_t mb);

}  // namespace wels

#endif  // CODEC_DECODER_BITSTREAM_BUFFER_H_
