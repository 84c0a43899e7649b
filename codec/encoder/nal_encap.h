#ifndef CODEC_ENCODER_NAL_ENCAP_H_
#define CODEC_ENCODER_NAL_ENCAP_H_

// NAL units of the encoder: syntax writers write RBSP bits into one raw
// buffer between an open and a close of a NAL list entry; a closed entry is
// then encapsulated into the frame's Annex B output with a four-byte start
// code, its header (plus the three extension bytes of types 14 and 20) and
// emulation prevention. A slice coded on its own thread does the same in its
// own bitstream record.

#include <stdint.h>

#include "codec/encoder/bs_writer.h"

namespace wels {

struct SNalListEntry {
  uint8_t* pPayload;      // first RBSP byte inside the raw buffer
  int32_t iPayloadBytes;  // 0 while the entry is open
  uint8_t uiPriority;     // always 0
  uint8_t uiNalRefIdc;    // 0..3
  int32_t eNalType;
  int32_t iPayloadOffset;  // of pPayload from the raw buffer's start
};

// The NAL header extension values of the layer being coded, read for the
// prefix (14) and extension slice (20) types only.
struct SLayerNalHeader {
  bool bIdrFlag;
  uint8_t uiDependencyId;  // 0..7
  uint8_t uiTemporalId;    // 0..7
  bool bDiscardableFlag;
};

// The raw access unit of one encoder: the RBSPs of every layer of a frame,
// back to back, and the entries that delimit them.
struct SWelsEncoderOutput {
  uint8_t* pBsBuffer;
  int32_t iBsBufferSize;
  SBsWriter sBsWriter;
  SNalListEntry* sNalList;  // iNalCapacity entries
  int32_t* pNalLen;         // iNalCapacity lengths
  int32_t iNalCapacity;
  int32_t iNalIndex;  // entries used in the current access unit
  int32_t iLayerBsIndex;  // the frame description's layer being filled
};

// A slice's own bitstream state when slices are coded on worker threads.
struct SWelsSliceBs {
  uint8_t* pBs;          // encapsulated output, or null with the frame's writer
  int32_t uiBsPos;       // bytes of pBs written
  uint8_t* pBsBuffer;    // the coding thread's buffer
  int32_t uiSize;        // of pBs and pBsRawNal
  uint8_t* pBsRawNal;    // the raw RBSP buffer
  int32_t iBsRawNalLen;  // bytes of the raw unit kept there
  SBsWriter sBsWrite;
  SNalListEntry sNalList[2];  // prefix unit and slice unit
  int32_t iNalLen[2];
  int32_t iNalIndex;
};

// Opens entry iNalIndex at the writer's position; 32 when every entry is in
// use (nothing opened).
int32_t WelsLoadNal(SWelsEncoderOutput* out, int32_t nalType, uint8_t nalRefIdc);
// Closes the open entry; 32 when the writer refused a store since its reset
// (the entry is closed all the same).
int32_t WelsUnloadNal(SWelsEncoderOutput* out);
int32_t WelsLoadNalForSliceBs(SWelsSliceBs* sliceBs, int32_t nalType, uint8_t nalRefIdc);
int32_t WelsUnloadNalForSliceBs(SWelsSliceBs* sliceBs);

// The payload of a prefix unit: nothing at nal_ref_idc 0, else two zero
// flags and the trailing bits. Returns 0.
int32_t WelsWritePrefixNalPayload(SBsWriter* bs, uint8_t nalRefIdc);

// Encapsulates a closed entry into dst of capacity bytes and stores the
// length written. layer is read for types 14 and 20 only. Returns 0; 4 when
// header plus payload is not positive or layer is missing for those types;
// 1 when capacity is below 1.5 times header plus payload. Nothing is written
// on failure.
int32_t WelsEncodeNal(const SNalListEntry* nal, const SLayerNalHeader* layer, int32_t capacity, uint8_t* dst,
                      int32_t* written);

}  // namespace wels

#endif  // CODEC_ENCODER_NAL_ENCAP_H_
