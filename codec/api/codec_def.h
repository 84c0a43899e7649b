#ifndef CODEC_API_CODEC_DEF_H_
#define CODEC_API_CODEC_DEF_H_

// Results, picture formats, frame types and the pictures and frames that
// cross the codec's interface.

#include <stdint.h>

namespace wels {

// Results of the interface calls.
enum CM_RETURN {
  cmResultSuccess = 0,
  cmInitParaError = 1,    // invalid argument or parameter
  cmUnknownReason = 2,    // an unexpected result of the encoder core
  cmMallocMemError = 3,  // fatal: memory, or the encoder context was released
  cmInitExpected = 4,     // not initialised, or no context
  cmUnsupportedData = 5,  // a picture smaller than 16 in either dimension
};

enum EVideoFormatType {
  videoFormatI420 = 23,  // the only colour format the encoder takes
};

enum EVideoFrameType {
  videoFrameTypeInvalid = 0,  // parameter sets only
  videoFrameTypeIDR = 1,
  videoFrameTypeI = 2,
  videoFrameTypeP = 3,
  videoFrameTypeSkip = 4,
  videoFrameTypeIPMixed = 5,
};

// Bits of a decode call's result; 0 is success.
enum DECODING_STATE {
  DecodeStatusSuccess = 0,
  DecodeStatusFramePending = 0x01,
  DecodeStatusRefLost = 0x02,
  DecodeStatusBitstreamError = 0x04,
  DecodeStatusNoParamSets = 0x10,
  DecodeStatusDataConcealed = 0x20,
  DecodeStatusInvalidArgument = 0x1000,  // the decode call does not match the parse-only mode
  DecodeStatusInitExpected = 0x2000,     // called before Initialize
  DecodeStatusOutOfMemory = 0x4000,
};

// Trace levels (bits); any other value is Detail.
enum {
  WELS_LOG_QUIET = 0,
  WELS_LOG_ERROR = 1,
  WELS_LOG_WARNING = 2,
  WELS_LOG_INFO = 4,
  WELS_LOG_DEBUG = 8,
  WELS_LOG_DETAIL = 16,
};

// The application's sink for the codec's log lines.
typedef void (*WelsTraceCallback)(void* context, int level, const char* text);

// One input picture of the encoder.
struct SWelsSourcePicture {
  int iColorFormat;  // videoFormatI420
  int iStride[4];
  unsigned char* pData[4];  // Y, U, V; the fourth stays null for I420
  int iPicWidth;
  int iPicHeight;
  int64_t uiTimeStamp;  // milliseconds
};

enum { MAX_LAYER_NUM_OF_FRAME = 128 };

// One layer of a coded frame.
struct SLayerBsInfo {
  unsigned char uiTemporalId;
  unsigned char uiSpatialId;
  unsigned char uiQualityId;
  int eFrameType;              // EVideoFrameType
  unsigned char uiLayerType;   // 1 video coding layer, 0 parameter sets and other units
  int iSubSeqId;
  int iNalCount;
  int* pNalLengthInByte;       // iNalCount lengths
  unsigned char* pBsBuf;       // each NAL unit begins with a 4-byte start code
  int iPoc;
  int iRefPoc;                 // -1 without reference
  int iIdrPicId;
  unsigned char uiLtrFlag;
  float rPsnr[3];              // Y, U, V when the PSNR calculation is on
};

// One coded frame: the encoder's output.
struct SWelsFrameBsInfo {
  int iLayerNum;
  SLayerBsInfo sLayerInfo[MAX_LAYER_NUM_OF_FRAME];
  int eFrameType;  // EVideoFrameType
  int iFrameSizeInBytes;
  int64_t uiTimeStamp;  // milliseconds
};

// The receiver's request to recover from a long-term reference (option 18).
struct SWelsLtrRecoverRequest {
  unsigned int uiFeedbackType;
  unsigned int uiIDRPicId;
  int iPPSId;  // read only when the core checks PPS ids
  int iLastCorrectFrameNum;
  int iCurrentFrameNum;
  int iLayerId;
  bool bIdrAllowed;
};

enum {
  LTR_MARKING_SUCCESS = 4,
  LTR_MARKING_FAILED = 5,
};

// The receiver's answer to a long-term marking (option 19).
struct SWelsLtrMarkingFeedback {
  unsigned int uiFeedbackType;  // LTR_MARKING_SUCCESS or LTR_MARKING_FAILED
  unsigned int uiIDRPicId;
  int iLTRFrameNum;
  int iLayerId;
};

// The decoder's output picture description.
struct SWelsDecBufferInfo {
  int iBufferStatus;  // 1 when a picture was output
  uint64_t uiInBsTimeStamp;
  uint64_t uiOutYuvTimeStamp;
  int iPoc;
  int iWidth;
  int iHeight;
  int iFormat;
  int iStride[2];  // luma, chroma
};

// The parse-only decoder's output: the NAL units of one access unit.
struct SParserBsInfo {
  int iNalNum;
  int* pNalLenInByte;
  unsigned char* pDstBuff;
  int iSpsWidthInPixel;
  int iSpsHeightInPixel;
  uint64_t uiInBsTimeStamp;
  uint64_t uiOutBsTimeStamp;
};

struct SCodecVersion {
  uint32_t uMajor;
  uint32_t uMinor;
  uint32_t uRevision;
  uint32_t uReserved;
};

struct SDecoderCapability {
  int iProfileIdc;
  int iProfileIop;  // constraint bits
  int iLevelIdc;
  int iMaxMbps;
  int iMaxFs;
  int iMaxCpb;
  int iMaxDpb;
  int iMaxBr;
  bool bRedPicCap;
};

}  // namespace wels

#endif  // CODEC_API_CODEC_DEF_H_
