#ifndef CODEC_DECODER_WELS_DECODER_H_
#define CODEC_DECODER_WELS_DECODER_H_

// The H.264 decoder object behind ISVCDecoder: one decoder context and one
// trace, the call checks, the reset on exhausted memory, the statistics and
// the option tables.

#include <stdint.h>

#include "codec/api/codec_api.h"
#include "codec/common/trace.h"
#include "codec/decoder/decoder_context.h"

namespace wels {

class CWelsDecoder : public ISVCDecoder {
 public:
  CWelsDecoder();
  ~CWelsDecoder() override;
  CWelsDecoder(const CWelsDecoder&) = delete;
  CWelsDecoder& operator=(const CWelsDecoder&) = delete;

  long Initialize(const SDecodingParam* param) override;
  long Uninitialize() override;
  DECODING_STATE DecodeFrame(const unsigned char* src, int length, unsigned char** planes, int* strides, int& width,
                             int& height) override;
  DECODING_STATE DecodeFrameNoDelay(const unsigned char* src, int length, unsigned char** planes,
                                    SWelsDecBufferInfo* info) override;
  DECODING_STATE DecodeFrame2(const unsigned char* src, int length, unsigned char** planes,
                              SWelsDecBufferInfo* info) override;
  DECODING_STATE DecodeParser(const unsigned char* src, int length, SParserBsInfo* info) override;
  DECODING_STATE DecodeFrameEx(const unsigned char* src, int length, unsigned char* dst, int dst_stride,
                               int& dst_length, int& width, int& height, int& color_format) override;
  long SetOption(EWelsDecoderOption id, void* value) override;
  long GetOption(EWelsDecoderOption id, void* value) override;

  // The macroblock stage the decoder hands slices to, kept across resets.
  void SetSliceStage(const SSliceStage* stage);
  // Bytes the decoder's allocator holds now; 0 when not initialised.
  int64_t MemoryUsage() const;

 private:
  int32_t InitDecoder(const SDecodingParam* param);
  void UninitDecoder();
  // Re-initialises with the stored parameters; non-zero once done.
  int32_t ResetDecoder();
  void DecoderStatistics();
  void CountDecodedFrame();
  // The checks of a decode call that takes data; 0 to go on, else its state.
  int32_t StartDecodeCall(const unsigned char* src, int length);
  int32_t ResetState();

  PWelsDecoderContext ctx_ = nullptr;
  WelsTrace* trace_;
  const SSliceStage* slice_stage_;
};

}  // namespace wels

#endif  // CODEC_DECODER_WELS_DECODER_H_
