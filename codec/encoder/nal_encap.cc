/*
 * Marks out NAL units in a raw RBSP buffer and turns a finished one into Annex B bytes. Opening an
 * entry records the writer's position, the caller then writes the payload, and closing takes the
 * length from how far the writer moved. The frame and slice variants share these two steps and
 * differ in the record they use. Encoding only reads the entry, which must be closed first because
 * its length is 0 until then.
 */
#include "codec/encoder/nal_encap.h"

#include "codec/encoder/encoder_results.h"

namespace wels {

namespace {

constexpr int32_t kNalPrefix = 14;
constexpr int32_t kNalSliceExt = 20;

void OpenEntry(SNalListEntry* entry, const SBsWriter* bs, int32_t nalType, uint8_t nalRefIdc) {
  entry->uiNalRefIdc = nalRefIdc;
  entry->eNalType = nalType;
  entry->uiPriority = 0;
  entry->iPayloadBytes = 0;
  entry->iPayloadOffset = BsGetBytesWritten(bs);
  entry->pPayload = bs->pStartBuf + entry->iPayloadOffset;
}

int32_t CloseEntry(SNalListEntry* entry, const SBsWriter* bs) {
  entry->iPayloadBytes = BsGetBytesWritten(bs) - entry->iPayloadOffset;
  return bs->bOverflow ? ENC_RETURN_MEMOVERFLOWFOUND : ENC_RETURN_SUCCESS;
}

}  // namespace

// The index moves on only at unload, so loading twice without an unload between reopens the same
// entry.
int32_t WelsLoadNal(SWelsEncoderOutput* out, int32_t nalType, uint8_t nalRefIdc) {
  if (out->iNalIndex >= out->iNalCapacity) return ENC_RETURN_MEMOVERFLOWFOUND;
  OpenEntry(&out->sNalList[out->iNalIndex], &out->sBsWriter, nalType, nalRefIdc);
  return ENC_RETURN_SUCCESS;
}

int32_t WelsUnloadNal(SWelsEncoderOutput* out) {
  const int32_t ret = CloseEntry(&out->sNalList[out->iNalIndex], &out->sBsWriter);
  // The entry is used up even when closing reports an overflow, so the caller must act on the
  // return value.
  ++out->iNalIndex;
  return ret;
}

int32_t WelsLoadNalForSliceBs(SWelsSliceBs* sliceBs, int32_t nalType, uint8_t nalRefIdc) {
  if (sliceBs->iNalIndex >= 2) return ENC_RETURN_MEMOVERFLOWFOUND;
  OpenEntry(&sliceBs->sNalList[sliceBs->iNalIndex], &sliceBs->sBsWrite, nalType, nalRefIdc);
  return ENC_RETURN_SUCCESS;
}

int32_t WelsUnloadNalForSliceBs(SWelsSliceBs* sliceBs) {
  const int32_t ret = CloseEntry(&sliceBs->sNalList[sliceBs->iNalIndex], &sliceBs->sBsWrite);
  ++sliceBs->iNalIndex;
  return ret;
}

int32_t WelsWritePrefixNalPayload(SBsWriter* bs, uint8_t nalRefIdc) {
  if (nalRefIdc == 0) return ENC_RETURN_SUCCESS;
  BsWriteOneBit(bs, 0);  // store_ref_base_pic_flag
  BsWriteOneBit(bs, 0);  // additional_prefix_nal_unit_extension_flag
  BsRbspTrailingBits(bs);
  return ENC_RETURN_SUCCESS;
}

int32_t WelsEncodeNal(const SNalListEntry* nal, const SLayerNalHeader* layer, int32_t capacity, uint8_t* dst,
                      int32_t* written) {
  const bool extended = nal->eNalType == kNalPrefix || nal->eNalType == kNalSliceExt;
  // The sum is made in 64 bits so that a very large payload length cannot overflow. A type 20 unit
  // with 4 payload bytes has size 12 and needs a capacity of 18.
  const int64_t size = (extended ? 8 : 5) + static_cast<int64_t>(nal->iPayloadBytes);
  if (size <= 0 || (extended && layer == nullptr)) return ENC_RETURN_UNEXPECTED;
  // Emulation prevention adds at most one byte per two payload bytes.
  if (size + size / 2 > capacity) return ENC_RETURN_MEMALLOCERR;

  uint8_t* p = dst;
  *p++ = 0;
  *p++ = 0;
  *p++ = 0;
  *p++ = 1;
  *p++ = static_cast<uint8_t>((nal->uiNalRefIdc << 5) | (nal->eNalType & 0x1f));
  if (extended) {
    *p++ = static_cast<uint8_t>(0x80 | (layer->bIdrFlag ? 0x40 : 0));
    *p++ = static_cast<uint8_t>(0x80 | ((layer->uiDependencyId & 0x7) << 4));
    *p++ = static_cast<uint8_t>(((layer->uiTemporalId & 0x7) << 5) | (layer->bDiscardableFlag ? 0x08 : 0) | 0x07);
  }

  const uint8_t* src = nal->pPayload;
  const uint8_t* const end = src + nal->iPayloadBytes;
  int32_t zeros = 0;
  while (src < end) {
    const uint8_t byte = *src++;
    *p++ = byte;
    zeros = byte == 0 ? zeros + 1 : 0;
    // Two zeros followed by a byte of 0..3 would read as a start code.
    if (zeros == 2 && src < end && *src <= 0x03) {
      *p++ = 0x03;
      // The inserted byte breaks the run, so counting starts again: 00 00 00 01 becomes 00 00 03
      // 00 01. The count therefore never passes 2.
      zeros = 0;
    }
  }
  *written = static_cast<int32_t>(p - dst);
  return ENC_RETURN_SUCCESS;
}

}  // namespace wels
