// kiv_h264_decode [--resolution-change] IN.264 OUT.yuv: decodes an Annex B stream access unit by
// access unit through DecodeFrameNoDelay, as the video receiver does, and
// writes every output picture as planar 8-bit I420 of its cropped size.
// One line per picture on stderr: number, size, type. Exit 0, or 1 with
// the decoder's state when it refused part of the stream.

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "codec/api/codec_api.h"
#include "codec/api/codec_app_def.h"
#include "codec/api/codec_def.h"
#include "codec/decoder/annexb_units.h"
#include "codec/decoder/bit_reader.h"

namespace {

using wels::ISVCDecoder;
using wels::SDecodingParam;
using wels::SWelsDecBufferInfo;

bool ReadFile(const char* path, std::vector<uint8_t>* out) {
  FILE* f = fopen(path, "rb");
  if (f == nullptr) return false;
  uint8_t buf[1 << 16];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) out->insert(out->end(), buf, buf + n);
  const bool ok = ferror(f) == 0;
  fclose(f);
  return ok;
}

// "IDR", "I" or "P" from the access unit's first slice ("?" when unreadable).
std::string PictureType(const std::vector<uint8_t>& au) {
  for (const std::vector<uint8_t>& chunk : wels::NalChunks(au)) {
    const int type = wels::ChunkType(chunk);
    if (type == 5) return "IDR";
    if (type != 1 && type != 22) continue;  // 22: a P picture after an inserted PPS
    // first_mb_in_slice and slice_type from the first bytes, emulation
    // prevention removed.
    std::vector<uint8_t> rbsp;
    int zeros = 0;
    for (size_t i = wels::ChunkHeaderOffset(chunk) + 1; i < chunk.size() && rbsp.size() < 16; ++i) {
      if (zeros >= 2 && chunk[i] == 3) {
        zeros = 0;
        continue;
      }
      zeros = chunk[i] == 0 ? zeros + 1 : 0;
      rbsp.push_back(chunk[i]);
    }
    wels::SBitStringAux bs;
    uint32_t first_mb = 0, slice_type = 0;
    if (rbsp.empty() || wels::DecInitBits(&bs, rbsp.data(), static_cast<int32_t>(rbsp.size() * 8)) != 0 ||
        wels::BsGetUe(&bs, &first_mb) != 0 || wels::BsGetUe(&bs, &slice_type) != 0) {
      return "?";
    }
    switch (slice_type % 5) {
      case 0: return "P";
      case 1: return "B";
      case 2: return "I";
      default: return "S";
    }
  }
  return "?";
}

bool WritePicture(FILE* out, unsigned char* const planes[3], const SWelsDecBufferInfo& info) {
  for (int plane = 0; plane < 3; ++plane) {
    const int width = plane == 0 ? info.iWidth : info.iWidth / 2;
    const int height = plane == 0 ? info.iHeight : info.iHeight / 2;
    const int stride = info.iStride[plane == 0 ? 0 : 1];
    for (int y = 0; y < height; ++y) {
      if (fwrite(planes[plane] + static_cast<size_t>(y) * stride, 1, width, out) != static_cast<size_t>(width)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // --resolution-change: the stream carries the picture size in its PPS
  // (an encoder that changes size without a new SPS).
  const bool resolution_change = argc == 4 && strcmp(argv[1], "--resolution-change") == 0;
  if (resolution_change) ++argv;
  if (argc != (resolution_change ? 4 : 3)) {
    fprintf(stderr, "usage: kiv_h264_decode [--resolution-change] IN.264 OUT.yuv\n");
    return 1;
  }
  std::vector<uint8_t> stream;
  if (!ReadFile(argv[1], &stream)) {
    fprintf(stderr, "kiv_h264_decode: cannot read %s\n", argv[1]);
    return 1;
  }
  FILE* out = fopen(argv[2], "wb");
  if (out == nullptr) {
    fprintf(stderr, "kiv_h264_decode: cannot write %s\n", argv[2]);
    return 1;
  }
  ISVCDecoder* decoder = nullptr;
  if (wels::WelsCreateDecoder(&decoder) != 0 || decoder == nullptr) {
    fprintf(stderr, "kiv_h264_decode: no decoder\n");
    fclose(out);
    return 1;
  }
  SDecodingParam param = {};
  param.eErrorConMethod = wels::ERROR_CON_SLICE_COPY;  // as the system's decoder wrappers
  param.uiTargetDqLayer = 255;
  param.bResolutionChangeMode = resolution_change;
  int result = 0;
  if (decoder->Initialize(&param) != 0) {
    fprintf(stderr, "kiv_h264_decode: the decoder refused its parameters\n");
    result = 1;
  }
  const std::vector<std::vector<uint8_t>> units = wels::AccessUnits(stream);
  std::vector<std::string> types;
  int pictures = 0;
  int32_t refused = 0;
  for (size_t i = 0; i < units.size() && result == 0; ++i) {
    types.push_back(PictureType(units[i]));
    unsigned char* planes[3] = {};
    SWelsDecBufferInfo info = {};
    info.uiInBsTimeStamp = i;
    const int32_t state =
        decoder->DecodeFrameNoDelay(units[i].data(), static_cast<int>(units[i].size()), planes, &info);
    // Concealed pictures are output; any other state is a refusal.
    if ((state & ~wels::DecodeStatusDataConcealed) != 0 && refused == 0) refused = state;
    if (info.iBufferStatus != 1) continue;
    const size_t at = info.uiOutYuvTimeStamp < types.size() ? info.uiOutYuvTimeStamp : i;
    if (!WritePicture(out, planes, info)) {
      fprintf(stderr, "kiv_h264_decode: cannot write %s\n", argv[2]);
      result = 1;
      break;
    }
    fprintf(stderr, "%d %dx%d %s\n", pictures++, info.iWidth, info.iHeight, types[at].c_str());
  }
  decoder->Uninitialize();
  wels::WelsDestroyDecoder(decoder);
  if (fclose(out) != 0) result = 1;
  if (result == 0 && refused != 0) {
    fprintf(stderr, "kiv_h264_decode: the decoder refused the stream: state 0x%x\n", refused);
    result = 1;
  }
  return result;
}
