/*
 * Splits a received buffer into NAL units at the start codes, removes the emulation prevention
 * bytes and passes each unit on for parsing and decoding. DecodeBitstreamBuffer writes the
 * unescaped units one after another into sRawData, and HandleNal parses a unit's header, stores
 * parameter sets and decodes the access unit once it is ready. In parse-only mode SaveSliceBytes
 * also keeps the slices, still escaped, in sSavedData. Both buffers are filled forward and restart
 * at their head when the room runs out. Errors gather as bits in ctx->iErrorCode.
 */
#include <string.h>

#include "codec/decoder/access_unit.h"
#include "codec/decoder/bitstream_buffer.h"
#include "codec/decoder/nal_parsing.h"

namespace wels {

namespace {

constexpr int32_t kStartCodeBytes = 3;
// HandleNal zeroes this many bytes behind each unit, so the room checks on the raw buffer have to
// include them.
constexpr int32_t kNalTailZeros = 4;

void NoteParamSetsLost(PWelsDecoderContext ctx) {
  if (ctx->iErrorCode & (DecodeStatusOutOfMemory | DecodeStatusNoParamSets)) ctx->bParamSetsLost = true;
}

// One complete NAL unit at raw (unescaped, len bytes; src: its received
// bytes with the start code). False when the call must end here.
bool HandleNal(PWelsDecoderContext ctx, uint8_t* raw, int32_t len, uint8_t* src, int32_t src_len, uint8_t** dst,
               SWelsDecBufferInfo* info) {
  // Also overwrites what an earlier pass through the buffer left behind the unit.
  memset(raw + len, 0, kNalTailZeros);
  int32_t set_result = 0;
  // Two start codes in a row give an empty unit: nothing is parsed, but pending parameter sets are
  // still applied.
  if (len > 0) {
    int32_t consumed = 0;
    uint8_t* payload = ParseNalHeader(ctx, &ctx->sCurNalHead, raw, len, src, src_len, &consumed);
    if (payload != nullptr) {
      const int32_t type = ctx->sCurNalHead.eNalUnitType;
      // Has to follow ParseNalHeader, because the bytes are recorded on the last unit handed out.
      // Types 1, 5 and 20 are slices; 7, 8 and 15 are parameter sets.
      if (ctx->pParam->bParseOnly && (type == 1 || type == 5 || type == 20)) SaveSliceBytes(ctx, src, src_len);
      if (type == 7 || type == 8 || type == 15) set_result = ParseNonVclNal(ctx, payload, len - consumed, src, src_len);
      FinishPictureAtBoundary(ctx, dst, info);
      if (ctx->bAccessUnitReady && ctx->pAccessUnitList->uiHandedOut > 0) DecodeAccessUnit(ctx, dst, info);
    }
  }
  ApplyPendingParameterSets(ctx);
  NoteParamSetsLost(ctx);
  if (ctx->iErrorCode & DecodeStatusOutOfMemory) return false;
  return set_result == 0;
}

}  // namespace

// Needs at least one unit handed out. A three-byte start code becomes a four-byte one, so 00 00 01
// plus 7 bytes is saved as 11 bytes.
void SaveSliceBytes(PWelsDecoderContext ctx, const uint8_t* src, int32_t src_len) {
  constexpr uint8_t kLongStartCode[4] = {0, 0, 0, 1};
  constexpr int32_t kExtensionBytes = 3;
  while (src_len > 0 && src[src_len - 1] == 0) --src_len;
  const bool short_code = src_len >= kStartCodeBytes && src[0] == 0 && src[1] == 0 && src[2] == 1;
  const uint8_t* body = short_code ? src + kStartCodeBytes : src;
  int32_t body_len = short_code ? src_len - kStartCodeBytes : src_len;
  SBitstreamBuffer& saved = ctx->sSavedData;
  NalUnitList* list = ctx->pAccessUnitList;
  PNalUnit unit = list->ppUnits[list->uiHandedOut - 1];
  // An upper bound: the type 20 rewrite below only shortens the unit.
  const int32_t room = static_cast<int32_t>(sizeof(kLongStartCode)) + body_len;
  if (saved.pLimit - saved.pCur < room) saved.pCur = saved.pHead;
  uint8_t* out = saved.pCur;
  int32_t len = 0;
  if (short_code) {
    memcpy(out, kLongStartCode, sizeof(kLongStartCode));
    len = static_cast<int32_t>(sizeof(kLongStartCode));
  }
  // The four header bytes of a type 20 unit shrink to the one byte of an ordinary slice, keeping
  // the reference bits: 0x74 with the IDR flag gives 0x60 | 5 = 0x65. The length test keeps
  // body_len from going negative.
  if (unit->sNalHeaderExt.sNalUnitHeader.eNalUnitType == 20 && body_len > kExtensionBytes) {
    const bool idr = unit->sNalHeaderExt.bIdrFlag != 0;
    out[len++] = static_cast<uint8_t>((body[0] & 0x60) | (idr ? 5 : 1));
    body += 1 + kExtensionBytes;
    body_len -= 1 + kExtensionBytes;
  }
  memcpy(out + len, body, body_len);
  len += body_len;
  // The position is relative to the buffer's head and includes the start code, if one was written.
  unit->iStartPos = static_cast<int32_t>(out - saved.pHead);
  unit->iNalLength = len;
  saved.pCur = out + len;
}

int32_t DecodeBitstreamBuffer(PWelsDecoderContext ctx, const uint8_t* input, int32_t input_len, uint8_t** dst,
                              SWelsDecBufferInfo* info) {
  NalUnitList* list = ctx->pAccessUnitList;
  // At the end of the stream the input is ignored and the units still gathered are decoded as the
  // last access unit.
  if (ctx->bEndOfStream) {
    if (list->uiHandedOut == 0) return ctx->iErrorCode;
    list->uiLast = list->uiHandedOut - 1;
    if (DecodeAccessUnit(ctx, dst, info) != 0 && ctx->iErrorCode == 0) ctx->iErrorCode = DecodeStatusBitstreamError;
    ApplyPendingParameterSets(ctx);
    NoteParamSetsLost(ctx);
    return ctx->iErrorCode;
  }
  int32_t offset = 0;
  const uint8_t* first = FindNalStart(input, input_len, &offset);
  if (first == nullptr) {
    ctx->iErrorCode |= DecodeStatusBitstreamError;
    return 4;
  }
  SBitstreamBuffer& raw = ctx->sRawData;
  // A NAL unit is written in one piece: the buffer holds three inputs, so
  // the units of the access unit being gathered stay intact.
  if (raw.pLimit - raw.pCur < input_len + kNalTailZeros) raw.pCur = raw.pHead;
  SBitstreamBuffer& saved = ctx->sSavedData;
  if (ctx->pParam->bParseOnly && saved.pLimit - saved.pCur < input_len + kNalTailZeros) saved.pCur = saved.pHead;
  int32_t i = static_cast<int32_t>(first - input);
  int32_t src_start = i - kStartCodeBytes;
  uint8_t* out = raw.pCur;
  int32_t len = 0;
  // Set by three zeros in a row and kept until the next start code; while it is set, 00 00 03 is
  // an error.
  bool zero_run = false;
  while (i < input_len) {
    if (input[i] != 0) {
      // Up to the next zero byte the unit is copied as it is.
      const void* zero = memchr(input + i, 0, static_cast<size_t>(input_len - i));
      const int32_t end = zero != nullptr ? static_cast<int32_t>(static_cast<const uint8_t*>(zero) - input) : input_len;
      memcpy(out + len, input + i, static_cast<size_t>(end - i));
      len += end - i;
      i = end;
      continue;
    }
    if (i + 2 < input_len && input[i + 1] == 0 && input[i + 2] <= 3) {
      const uint8_t e = input[i + 2];
      if (e == 2 || (zero_run && e != 0 && e != 1)) {
        ctx->iErrorCode |= DecodeStatusBitstreamError;
        return ctx->iErrorCode;
      }
      // Only one zero is consumed, so the next pass looks at the following three bytes. For 00 00
      // 00 01 the first zero joins the current unit and the rest is then found as a start code.
      if (e == 0) {
        out[len++] = 0;
        zero_run = true;
        ++i;
        continue;
      }
      if (e == 3) {
        // After the escape only 0 to 3 may follow, or the end of the input: 00 00 03 01 becomes 00
        // 00 01.
        if (i + 3 < input_len && input[i + 3] > 3) {
          ctx->iErrorCode |= DecodeStatusBitstreamError;
          return ctx->iErrorCode;
        }
        out[len++] = 0;
        out[len++] = 0;
        i += 3;
        continue;
      }
      // The next start code ends this NAL unit.
      uint8_t* src = const_cast<uint8_t*>(input) + (src_start > 0 ? src_start : 0);
      const int32_t src_len = i - (src_start > 0 ? src_start : 0);
      if (!HandleNal(ctx, out, len, src, src_len, dst, info)) return ctx->iErrorCode;
      // Steps past the tail zeros so the next unit leaves this one intact. Unescaping never
      // lengthens data, so the remaining input length bounds the room needed.
      raw.pCur = out + len + kNalTailZeros;
      i += 3;
      if (raw.pLimit - raw.pCur < input_len - i + kNalTailZeros) raw.pCur = raw.pHead;
      out = raw.pCur;
      len = 0;
      zero_run = false;
      src_start = i - kStartCodeBytes;
      continue;
    }
    // A zero that begins none of the patterns above, or one too near the end of the input to tell.
    out[len++] = input[i++];
  }
  raw.pCur = out + len + kNalTailZeros;
  uint8_t* src = const_cast<uint8_t*>(input) + (src_start > 0 ? src_start : 0);
  // The last unit has no start code behind it. Its result is not needed, as no input remains.
  HandleNal(ctx, out, len, src, input_len - (src_start > 0 ? src_start : 0), dst, info);
  return ctx->iErrorCode;
}

}  // namespace wels
