#ifndef CODEC_PROCESSING_VIDEO_PROCESSING_H_
#define CODEC_PROCESSING_VIDEO_PROCESSING_H_

// The codec's picture-processing framework as its users see it: an
// interface made for a version word, whose methods are picked by id and
// driven as Set (parameter record), Process (source picture, destination or
// reference picture), Get (results), one call at a time per instance.

#include <stdint.h>

namespace WelsVP {

// Results of every operation.
constexpr int32_t kVpSuccess = 0;
constexpr int32_t kVpFailed = -1;
constexpr int32_t kVpInvalidParam = -2;
constexpr int32_t kVpOutOfMemory = -3;
constexpr int32_t kVpNotSupported = -4;

// Method ids; an id's low byte picks the method, 0 counting as 1 and values
// above 16 as 17.
constexpr int32_t kVpMethodNone = 1;
constexpr int32_t kVpMethodDenoise = 2;
constexpr int32_t kVpMethodSceneChangeVideo = 3;
constexpr int32_t kVpMethodSceneChangeScreen = 4;
constexpr int32_t kVpMethodDownsampling = 5;
constexpr int32_t kVpMethodVaaCalculation = 6;
constexpr int32_t kVpMethodBackgroundDetection = 7;
constexpr int32_t kVpMethodAdaptiveQuantization = 8;
constexpr int32_t kVpMethodComplexityAnalysis = 9;
constexpr int32_t kVpMethodComplexityAnalysisScreen = 10;
constexpr int32_t kVpMethodImageRotating = 11;
constexpr int32_t kVpMethodScrollDetection = 12;
constexpr int32_t kVpMethodPxfNrsharp = 13;
constexpr int32_t kVpMethodPxfCas = 14;
constexpr int32_t kVpMethodPxfEq = 15;
constexpr int32_t kVpMethodPxfAns = 16;
constexpr int32_t kVpMethodPxfBide = 17;
constexpr int32_t kVpMethodCount = 17;

// Planar 4:2:0, chroma planes of half width and height; 24 is accepted and
// treated alike.
constexpr int32_t kVpFormatI420 = 23;
constexpr int32_t kVpFormatI420Alt = 24;

// Bit 15 selects the object form, any of bits 0..14 the function table.
constexpr int32_t kVpVersionObject = 0x8000;
constexpr int32_t kVpVersionTableMask = 0x7fff;

struct VpRect {
  int32_t iRectTop;
  int32_t iRectLeft;
  int32_t iRectWidth;
  int32_t iRectHeight;
};

struct VpPicture {
  void* pPixel[3];      // Y, U, V
  int32_t iSizeInBits;  // per sample: 8
  int32_t iStride[3];
  VpRect sRect;  // only width and height are used; pictures start at pPixel
  int32_t eFormat;
};

class IWelsVP {
 public:
  virtual ~IWelsVP() {}
  virtual int32_t Init(int32_t method, void* config) = 0;
  virtual int32_t Uninit(int32_t method) = 0;
  virtual int32_t Flush(int32_t method) = 0;
  // 0, or a negative result; the caller's records are never changed.
  virtual int32_t Process(int32_t method, VpPicture* src, VpPicture* dst) = 0;
  virtual int32_t Get(int32_t method, void* param) = 0;
  virtual int32_t Set(int32_t method, void* param) = 0;
  virtual int32_t SpecialFeature(int32_t method, void* in, void* out) = 0;
};

// The function-table form: every entry takes the object first and gives
// kVpInvalidParam for a null object.
struct VpFunctionTable {
  void* pCtx;
  int32_t (*Init)(void* ctx, int32_t method, void* config);
  int32_t (*Uninit)(void* ctx, int32_t method);
  int32_t (*Flush)(void* ctx, int32_t method);
  int32_t (*Process)(void* ctx, int32_t method, VpPicture* src, VpPicture* dst);
  int32_t (*Get)(void* ctx, int32_t method, void* param);
  int32_t (*Set)(void* ctx, int32_t method, void* param);
  int32_t (*SpecialFeature)(void* ctx, int32_t method, void* in, void* out);
};

// *handle becomes an IWelsVP* (bit 15 of version set) or a VpFunctionTable*
// (else, any of bits 0..14 set); kVpInvalidParam for neither, creating
// nothing.
int32_t CreateVideoProcessInterface(void** handle, int32_t version);
// Null handles are ignored; kVpInvalidParam for an unusable version.
int32_t DestroyVideoProcessInterface(void* handle, int32_t version);

}  // namespace WelsVP

#endif  // CODEC_PROCESSING_VIDEO_PROCESSING_H_
