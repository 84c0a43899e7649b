#ifndef CODEC_API_CODEC_API_H_
#define CODEC_API_CODEC_API_H_

// The codec's interfaces and entry points. An encoder or decoder object is
// used by one thread at a time; its trace sink is called on the threads that
// log for it.

#include "codec/api/codec_app_def.h"
#include "codec/api/codec_def.h"

namespace wels {

// The encoder; results are CM_RETURN values (1 from EncodeFrame also for a
// frame without output).
class ISVCEncoder {
 public:
  virtual int Initialize(const SWelsEncParamBase* param) = 0;
  virtual int InitializeExt(const SWelsEncParamExt* param) = 0;
  virtual int GetDefaultParams(SWelsEncParamExt* param) = 0;
  virtual int Uninitialize() = 0;
  virtual int EncodeFrame(const SWelsSourcePicture* picture, SWelsFrameBsInfo* out) = 0;
  virtual int EncodeParameterSets(SWelsFrameBsInfo* out) = 0;
  virtual int ForceIntraFrame(bool idr, int layer) = 0;
  virtual int SetOption(EWelsEncoderOption id, void* value) = 0;
  virtual int GetOption(EWelsEncoderOption id, void* value) = 0;
  virtual ~ISVCEncoder() {}
};

// The decoder; decode calls return DECODING_STATE bits.
class ISVCDecoder {
 public:
  // 0, 1 invalid argument, 3 out of memory.
  virtual long Initialize(const SDecodingParam* param) = 0;
  virtual long Uninitialize() = 0;
  // Width and height in, and out on success; strides[0] luma, [1] chroma.
  virtual DECODING_STATE DecodeFrame(const unsigned char* src, int length, unsigned char** planes, int* strides,
                                     int& width, int& height) = 0;
  // Decodes and outputs the picture in the same call.
  virtual DECODING_STATE DecodeFrameNoDelay(const unsigned char* src, int length, unsigned char** planes,
                                            SWelsDecBufferInfo* info) = 0;
  // No data (null or length 0) flushes the pending picture.
  virtual DECODING_STATE DecodeFrame2(const unsigned char* src, int length, unsigned char** planes,
                                      SWelsDecBufferInfo* info) = 0;
  virtual DECODING_STATE DecodeParser(const unsigned char* src, int length, SParserBsInfo* info) = 0;
  // Reserved: does nothing and returns 0.
  virtual DECODING_STATE DecodeFrameEx(const unsigned char* src, int length, unsigned char* dst, int dst_stride,
                                       int& dst_length, int& width, int& height, int& color_format) = 0;
  virtual long SetOption(EWelsDecoderOption id, void* value) = 0;
  virtual long GetOption(EWelsDecoderOption id, void* value) = 0;
  virtual ~ISVCDecoder() {}
};

// 0, or 1 when no object was obtained. out must be valid.
int WelsCreateEncoder(ISVCEncoder** out);
// Null is ignored.
void WelsDestroyEncoder(ISVCEncoder* encoder);
// 0; 1 for a null out; 2 when no object was obtained.
long WelsCreateDecoder(ISVCDecoder** out);
// Null is ignored.
void WelsDestroyDecoder(ISVCDecoder* decoder);

SCodecVersion WelsGetCodecVersion();
void WelsGetCodecVersionEx(SCodecVersion* out);
// Fills the fixed capability record; 0.
int WelsGetDecoderCapability(SDecoderCapability* out);

}  // namespace wels

#endif  // CODEC_API_CODEC_API_H_
