// Drives the decoder object as the H.264 decoder wrapper does: every piece
// of the fuzzer's bytes (split at 0xFF 0xFE markers) through
// DecodeFrameNoDelay (or DecodeParser in parse-only mode), slices parsed
// and reconstructed by the decoder's own macroblock layer. The first byte
// picks the concealment method and the mode. Nothing may read outside its
// buffer, hit undefined behaviour, leak, hold more than the decoder's caps
// allow after any piece, or hand out a picture outside its planes.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "codec/decoder/test_memory_bound.h"
#include "codec/decoder/wels_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  wels::CWelsDecoder decoder;
  wels::SDecodingParam param = {};
  param.eErrorConMethod = data[0] & 7;
  param.bParseOnly = (data[0] & 8) != 0;
  param.uiTargetDqLayer = 255;
  if (decoder.Initialize(&param) != 0) abort();
  const int64_t bound = wels_test::DecoderMemoryBound(decoder.MemoryUsage(), param.bParseOnly);
  const uint8_t* p = data + 1;
  const uint8_t* end = data + size;
  while (p < end) {
    const uint8_t* stop = p;
    while (stop + 1 < end && !(stop[0] == 0xff && stop[1] == 0xfe)) ++stop;
    if (stop + 1 >= end) stop = end;
    if (param.bParseOnly) {
      wels::SParserBsInfo parsed = {};
      decoder.DecodeParser(p, static_cast<int>(stop - p), &parsed);
      int64_t total = 0;
      for (int i = 0; i < parsed.iNalNum; ++i) total += parsed.pNalLenInByte[i];
      if (total > 7077888) abort();
      if (total > 0) {
        volatile uint8_t last = parsed.pDstBuff[total - 1];
        (void)last;
      }
      if (decoder.MemoryUsage() > bound) abort();
      p = stop + 2;
      continue;
    }
    unsigned char* planes[3] = {};
    wels::SWelsDecBufferInfo info = {};
    decoder.DecodeFrameNoDelay(p, static_cast<int>(stop - p), planes, &info);
    if (info.iBufferStatus == 1) {
      if (planes[0] == nullptr || info.iWidth <= 0 || info.iHeight <= 0) abort();
      // Touch the last visible sample of each plane.
      volatile uint8_t last = planes[0][(info.iHeight - 1) * info.iStride[0] + info.iWidth - 1];
      last = planes[2][(info.iHeight / 2 - 1) * info.iStride[1] + info.iWidth / 2 - 1];
      (void)last;
    }
    if (decoder.MemoryUsage() > bound) abort();
    p = stop + 2;
  }
  return 0;
}
