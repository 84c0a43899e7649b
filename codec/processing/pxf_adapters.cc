/*
 * Puts five pxf filters behind IStrategy: the constructor creates a filter, Set copies the
 * caller's record and reconfigures it, Process filters the picture in place and the destructor
 * frees it. Four adapters go through FilterLumaInPlace and differ in the filter type and entry
 * they hand it. CPxfBide instead chooses planes by a mask that it keeps beside its filter.
 * Settings stay in the filter between calls, so a Set holds for later Process calls until the next
 * one.
 */
#include "codec/processing/pxf_adapters.h"

namespace WelsVP {
namespace {

bool HasAllPlanes(const VpPicture* p) {
  return p != nullptr && p->pPixel[0] != nullptr && p->pPixel[1] != nullptr && p->pPixel[2] != nullptr;
}

// The const covers the picture record, not its samples, so the filters can write through the
// pointer returned here.
uint8_t* Plane(const VpPicture* p, int plane) { return static_cast<uint8_t*>(p->pPixel[plane]); }

// Runs a filter's luma entry in place on the picture's Y plane.
template <typename Filter>
int32_t FilterLumaInPlace(Filter* filter, const VpPicture* src,
                          int (*luma)(Filter*, const uint8_t*, int, uint8_t*, int, int, int)) {
  // A missing U or V plane is refused too, although just Y is filtered, and the check comes before
  // any sample is written.
  if (!HasAllPlanes(src)) return kVpInvalidParam;
  uint8_t* y = Plane(src, 0);
  luma(filter, y, src->iStride[0], y, src->iStride[0], src->sRect.iRectWidth, src->sRect.iRectHeight);
  return kVpSuccess;
}

}  // namespace

CPxfNrsharp::CPxfNrsharp(uint32_t)
    : IStrategy(kVpMethodPxfNrsharp), filter_(pxf::pxf_nrsharp_create(1, 0.8f, 1.0f)) {}

CPxfNrsharp::~CPxfNrsharp() {
  pxf::pxf_nrsharp_free(filter_);
  filter_ = nullptr;
}

int32_t CPxfNrsharp::Set(int32_t, void* param) {
  NrsharpSetup setup;
  // A failed copy returns before the filter is reconfigured, so the earlier settings stay in
  // force.
  if (CopyRecordIn(param, &setup) != kVpSuccess) return kVpInvalidParam;
  // The filter takes sharpening before noise reduction, the reverse of the record's order: a
  // record {3.0f, 2.0f} arrives here as 2.0f, 3.0f.
  pxf::pxf_nrsharp_config(filter_, 1, setup.fSharpStrength, setup.fNrStrength);
  return kVpSuccess;
}

int32_t CPxfNrsharp::Process(int32_t, VpPicture* src, VpPicture*) {
  return FilterLumaInPlace(filter_, src, pxf::pxf_nrsharp_process_luma);
}

CPxfCas::CPxfCas(uint32_t)
    : IStrategy(kVpMethodPxfCas), filter_(pxf::pxf_cas_create(1, 1, 0.85f)) {}

CPxfCas::~CPxfCas() {
  pxf::pxf_cas_free(filter_);
  filter_ = nullptr;
}

int32_t CPxfCas::Set(int32_t, void* param) {
  CasSetup setup;
  if (CopyRecordIn(param, &setup) != kVpSuccess) return kVpInvalidParam;
  pxf::pxf_cas_config(filter_, 1, 1, setup.fStrength);
  return kVpSuccess;
}

int32_t CPxfCas::Process(int32_t, VpPicture* src, VpPicture*) {
  return FilterLumaInPlace(filter_, src, pxf::pxf_cas_process_luma);
}

CPxfEq::CPxfEq(uint32_t)
    : IStrategy(kVpMethodPxfEq), filter_(pxf::pxf_eq_create(1, 1.0, 0.0)) {}

CPxfEq::~CPxfEq() {
  pxf::pxf_eq_free(filter_);
  filter_ = nullptr;
}

int32_t CPxfEq::Set(int32_t, void* param) {
  EqSetup setup;
  if (CopyRecordIn(param, &setup) != kVpSuccess) return kVpInvalidParam;
  pxf::pxf_eq_config(filter_, 1, setup.dGain, setup.dOffset);
  return kVpSuccess;
}

int32_t CPxfEq::Process(int32_t, VpPicture* src, VpPicture*) {
  return FilterLumaInPlace(filter_, src, pxf::pxf_eq_process_luma);
}

CPxfAns::CPxfAns(uint32_t)
    : IStrategy(kVpMethodPxfAns), filter_(pxf::pxf_ans_create(2, 1, 7, 0.8f)) {}

CPxfAns::~CPxfAns() {
  pxf::pxf_ans_free(filter_);
  filter_ = nullptr;
}

int32_t CPxfAns::Set(int32_t, void* param) {
  AnsSetup setup;
  if (CopyRecordIn(param, &setup) != kVpSuccess) return kVpInvalidParam;
  // The argument order differs from the record's: {2.0f, 5, 3} is passed as noise 5, one thread,
  // box 3, sharpening 2.0f.
  pxf::pxf_ans_config(filter_, setup.iNrStrength, 1, setup.iBoxSize, setup.fSharpStrength);
  return kVpSuccess;
}

int32_t CPxfAns::Process(int32_t, VpPicture* src, VpPicture*) {
  return FilterLumaInPlace(filter_, src, pxf::pxf_ans_process_luma);
}

// The filter's initial mask of 1 must match the initial value of plane_mask_, which Process reads
// before any Set.
CPxfBide::CPxfBide(uint32_t)
    : IStrategy(kVpMethodPxfBide), filter_(pxf::pxf_bide_create(1, 1)) {}

CPxfBide::~CPxfBide() {
  pxf::pxf_bide_free(filter_);
  filter_ = nullptr;
}

int32_t CPxfBide::Set(int32_t, void* param) {
  BideSetup setup;
  if (CopyRecordIn(param, &setup) != kVpSuccess) return kVpInvalidParam;
  pxf::pxf_bide_config(filter_, setup.iPlaneMask, 1);
  plane_mask_ = setup.iPlaneMask;
  return kVpSuccess;
}

int32_t CPxfBide::Process(int32_t, VpPicture* src, VpPicture*) {
  if (!HasAllPlanes(src)) return kVpInvalidParam;
  const int32_t width = src->sRect.iRectWidth;
  const int32_t height = src->sRect.iRectHeight;
  // Bit 0 selects Y, bit 1 U and bit 2 V. Mask 6 skips this step and filters both chroma planes; a
  // mask with none of these bits changes nothing and still succeeds.
  if (plane_mask_ & 1) {
    uint8_t* y = Plane(src, 0);
    pxf::pxf_bide_process_luma(filter_, y, src->iStride[0], y, src->iStride[0], width, height);
  }
  for (int plane = 1; plane <= 2; ++plane) {
    if ((plane_mask_ & (1 << plane)) == 0) continue;
    uint8_t* c = Plane(src, plane);
    // Chroma sides are halved and rounded down, so a width of 1281 gives 640.
    pxf::pxf_bide_process_chroma(filter_, c, src->iStride[plane], c, src->iStride[plane], width >> 1, height >> 1);
  }
  return kVpSuccess;
}

}  // namespace WelsVP
