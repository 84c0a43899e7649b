#ifndef CODEC_DECODER_REF_LIST_H_
#define CODEC_DECODER_REF_LIST_H_

// The short-term and long-term reference lists, list 0 of each slice with
// its modifications, and the marking of a decoded reference picture.

#include <stdint.h>

#include "codec/decoder/decoder_context.h"

namespace wels {

// Result codes of the reference bookkeeping.
constexpr int32_t kRefNoPictureForConcealment = 1010;
constexpr int32_t kRefPictureLost = 1074;
constexpr int32_t kRefDuplicateFrameNum = 10005;
constexpr int32_t kRefTooManyMmco = 10006;
constexpr int32_t kRefInvalidMmco = 10007;
constexpr int32_t kRefListFull = 10011;
constexpr int32_t kRefEmptySlidingWindow = 10012;
constexpr int32_t kRefLongTermIdxAboveMax = 10013;

// Un-marks every reference and empties both lists.
void ResetRefLists(PWelsDecoderContext ctx);
// List 0 of the current slice: short-term references, most recent first,
// then long-term ones by index. With concealment on, a P slice without any
// reference gets a substitute. 0 or 1010.
int32_t WelsInitRefList(PWelsDecoderContext ctx);
// Applies the slice's list-0 modifications; 0 or 1074.
int32_t WelsReorderRefList(PWelsDecoderContext ctx);
// Marks the decoded picture pDec as a reference; 0 or a result code above.
int32_t MarkAsReference(PWelsDecoderContext ctx);

int32_t SlideShortTermWindow(PWelsDecoderContext ctx);
int32_t RemainOneBufferInDpbForEC(PWelsDecoderContext ctx);

}  // namespace wels

#endif  // CODEC_DECODER_REF_LIST_H_
