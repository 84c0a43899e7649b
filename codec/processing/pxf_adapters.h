#ifndef CODEC_PROCESSING_PXF_ADAPTERS_H_
#define CODEC_PROCESSING_PXF_ADAPTERS_H_

// Methods 13 to 17: the pxf image filters run in place on the source
// picture through Set and Process. Each adapter owns one filter made with
// fixed defaults and one thread; Set reconfigures it (the filter keeps its
// own ranges) and answers 0; Process needs all three planes and passes no
// filter result on. The second picture is not used. The filters
// choose their kernels themselves: the CPU word is not read.

#include <stdint.h>

#include "codec/processing/strategy.h"
#include "codec/processing/vp_params.h"
#include "pxf/pxf_api.h"

namespace WelsVP {

class CPxfNrsharp : public IStrategy {
 public:
  explicit CPxfNrsharp(uint32_t cpu_features);
  ~CPxfNrsharp() override;
  int32_t Set(int32_t, void* param) override;
  int32_t Process(int32_t, VpPicture* src, VpPicture*) override;

 private:
  pxf::NrSharp* filter_;
};

class CPxfCas : public IStrategy {
 public:
  explicit CPxfCas(uint32_t cpu_features);
  ~CPxfCas() override;
  int32_t Set(int32_t, void* param) override;
  int32_t Process(int32_t, VpPicture* src, VpPicture*) override;

 private:
  pxf::Cas* filter_;
};

class CPxfEq : public IStrategy {
 public:
  explicit CPxfEq(uint32_t cpu_features);
  ~CPxfEq() override;
  int32_t Set(int32_t, void* param) override;
  int32_t Process(int32_t, VpPicture* src, VpPicture*) override;

 private:
  pxf::Eq* filter_;
};

class CPxfAns : public IStrategy {
 public:
  explicit CPxfAns(uint32_t cpu_features);
  ~CPxfAns() override;
  int32_t Set(int32_t, void* param) override;
  int32_t Process(int32_t, VpPicture* src, VpPicture*) override;

 private:
  pxf::Ans* filter_;
};

class CPxfBide : public IStrategy {
 public:
  explicit CPxfBide(uint32_t cpu_features);
  ~CPxfBide() override;
  int32_t Set(int32_t, void* param) override;
  int32_t Process(int32_t, VpPicture* src, VpPicture*) override;

 private:
  pxf::Bide* filter_;
  int32_t plane_mask_ = 1;
};

}  // namespace WelsVP

#endif  // CODEC_PROCESSING_PXF_ADAPTERS_H_
