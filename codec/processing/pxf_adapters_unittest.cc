/*
 * Checks the pxf adapters against the pxf filter classes called directly. Two pictures start from
 * the same random samples; one goes through CVpFrameWork, the other through a filter built with
 * the expected settings, and all three planes must then agree. Further tests cover refused input,
 * and filter failures that Process reports as success.
 */
#include "codec/processing/pxf_adapters.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "codec/processing/vp_framework.h"
#include "codec/processing/vp_test_pictures.h"
#include "pxf/ans.h"
#include "pxf/bide.h"
#include "pxf/cas.h"
#include "pxf/eq.h"
#include "pxf/nrsharp.h"

namespace WelsVP {
namespace {

using vp_test::TestPicture;
using Bytes = std::vector<uint8_t>;
// Filters one plane of the picture in place as the adapter should.
using PlaneFilter = std::function<void(uint8_t* plane, int32_t stride, int32_t width, int32_t height)>;

// One run of the comparison: the record to set, if there is one, and the direct filters that
// produce the expected planes.
struct AdapterCase {
  const char* what;
  int32_t id;
  const void* record;  // null: the defaults
  PlaneFilter luma;    // null: Y untouched
  PlaneFilter chroma;  // null: U and V untouched
};

TEST(PxfAdaptersTest, DefaultsAndRecordsReachTheFilters) {
  // The values differ from the defaults and from each other within a record, so swapped fields
  // would show in the output.
  const NrsharpSetup nrsharp{3.0f, 2.0f};
  const CasSetup cas{0.5f};
  const EqSetup eq{-1.0, 0.0};
  const AnsSetup ans{2.0f, 5, 3};
  // Mask 6 is binary 110: U and V without Y.
  const BideSetup bide{6};
  // The settings are captured by value and a new filter is built on each call, so the expected
  // side carries no state from one case to the next.
  auto nrsharp_with = [](float sharp, float noise) -> PlaneFilter {
    return [=](uint8_t* p, int32_t s, int32_t w, int32_t h) { pxf::NrSharp(1, sharp, noise).nrsharp_process_luma(p, s, p, s, w, h); };
  };
  auto cas_with = [](float strength) -> PlaneFilter {
    // This entry takes the strength as an argument as well as in the constructor; both get the
    // same value.
    return [=](uint8_t* p, int32_t s, int32_t w, int32_t h) { pxf::Cas(1, 1, strength).process_luma(p, s, p, s, w, h, strength); };
  };
  auto eq_with = [](double gain, double offset) -> PlaneFilter {
    return [=](uint8_t* p, int32_t s, int32_t w, int32_t h) { pxf::Eq(1, gain, offset).process_luma(p, s, p, s, w, h); };
  };
  auto ans_with = [](int nr, int box, float sharp) -> PlaneFilter {
    return [=](uint8_t* p, int32_t s, int32_t w, int32_t h) { pxf::Ans(nr, 1, box, sharp).process_luma(p, s, p, s, w, h); };
  };
  const PlaneFilter bide_luma = [](uint8_t* p, int32_t s, int32_t w, int32_t h) {
    pxf::Bide(1, 1).process_luma(p, s, p, s, w, h);
  };
  // One mask-6 filter setup serves both chroma planes; the caller picks the plane by its pointer.
  const PlaneFilter bide_chroma = [](uint8_t* p, int32_t s, int32_t w, int32_t h) {
    pxf::Bide(6, 1).process_chroma(p, s, p, s, w, h);
  };
  const AdapterCase cases[] = {
      {"nrsharp defaults", kVpMethodPxfNrsharp, nullptr, nrsharp_with(0.8f, 1.0f), nullptr},
      {"nrsharp noise, sharpening", kVpMethodPxfNrsharp, &nrsharp, nrsharp_with(2.0f, 3.0f), nullptr},
      {"cas defaults", kVpMethodPxfCas, nullptr, cas_with(0.85f), nullptr},
      {"cas strength", kVpMethodPxfCas, &cas, cas_with(0.5f), nullptr},
      {"eq defaults", kVpMethodPxfEq, nullptr, eq_with(1.0, 0.0), nullptr},
      {"eq gain, offset", kVpMethodPxfEq, &eq, eq_with(-1.0, 0.0), nullptr},
      {"ans defaults", kVpMethodPxfAns, nullptr, ans_with(2, 7, 0.8f), nullptr},
      {"ans sharpening, noise, box", kVpMethodPxfAns, &ans, ans_with(5, 3, 2.0f), nullptr},
      {"bide defaults", kVpMethodPxfBide, nullptr, bide_luma, nullptr},
      {"bide mask 6", kVpMethodPxfBide, &bide, nullptr, bide_chroma},
  };
  // 1281 wide: chroma planes of 640.
  for (int32_t width : {96, 1281}) {
    for (const AdapterCase& c : cases) {
      int32_t result;
      // A new framework for each case keeps a record set by one case from reaching a later
      // defaults case of the same method.
      CVpFrameWork vp(1, &result);
      TestPicture picture(width, 48), expected(width, 48);
      // The same seed fills both pictures alike, so any difference at the end comes from the
      // filtering.
      picture.Randomise(static_cast<uint32_t>(c.id));
      expected.Randomise(static_cast<uint32_t>(c.id));
      if (c.record != nullptr) {
        // Set takes a plain void pointer, hence the cast; the adapters just copy from the record.
        ASSERT_EQ(kVpSuccess, vp.Set(c.id, const_cast<void*>(c.record))) << c.what;
      }
      VpPicture p = picture.Vp();
      ASSERT_EQ(kVpSuccess, vp.Process(c.id, &p, nullptr)) << c.what;
      if (c.luma) c.luma(expected.Plane(0), expected.Stride(0), width, 48);
      if (c.chroma) {
        // Integer division matches the adapter's shift: 1281 / 2 is 640, and 48 rows give 24.
        for (int plane = 1; plane <= 2; ++plane) c.chroma(expected.Plane(plane), expected.Stride(plane), width / 2, 24);
      }
      // Comparing planes without an expected filter as well shows that the adapter left them
      // alone.
      for (int plane = 0; plane < 3; ++plane) {
        EXPECT_EQ(expected.Samples(plane), picture.Samples(plane)) << c.what << " width " << width << " plane " << plane;
      }
    }
  }
}

TEST(PxfAdaptersTest, MissingRecordsAndPlanesAreRefused) {
  int32_t result;
  CVpFrameWork vp(1, &result);
  // The loop relies on the five method ids being consecutive.
  for (int32_t id = kVpMethodPxfNrsharp; id <= kVpMethodPxfBide; ++id) {
    EXPECT_EQ(kVpInvalidParam, vp.Set(id, nullptr)) << id;
    TestPicture picture(64, 32);
    picture.Randomise(3);
    // The copy is taken after the random fill and before Process, so it shows whether a refused
    // call wrote anything.
    const TestPicture before = picture;
    VpPicture p = picture.Vp();
    // With just V missing, even the filters that work on Y alone must refuse.
    p.pPixel[2] = nullptr;
    EXPECT_EQ(kVpInvalidParam, vp.Process(id, &p, nullptr)) << id;
    for (int plane = 0; plane < 3; ++plane) EXPECT_EQ(before.Samples(plane), picture.Samples(plane)) << id;
  }
}

TEST(PxfAdaptersTest, FilterFailuresAreNotPassedOn) {
  // A stride below the width: every filter refuses the plane.
  std::unique_ptr<IStrategy> adapters[] = {std::make_unique<CPxfNrsharp>(0), std::make_unique<CPxfCas>(0),
                                           std::make_unique<CPxfEq>(0), std::make_unique<CPxfAns>(0),
                                           std::make_unique<CPxfBide>(0)};
  // The adapters are called directly here, not through the framework.
  for (auto& adapter : adapters) {
    TestPicture picture(64, 32);
    picture.Randomise(4);
    const TestPicture before = picture;
    VpPicture p = picture.Vp();
    // Only the Y stride is broken, to 10 for a width of 64. That reaches all five adapters, since
    // the default mask of the last one selects Y.
    p.iStride[0] = 10;
    // Process ignores its method id, so 0 does for each adapter.
    EXPECT_EQ(kVpSuccess, adapter->Process(0, &p, nullptr)) << adapter->method();
    EXPECT_EQ(before.Samples(0), picture.Samples(0)) << adapter->method();
  }
}

}  // namespace
}  // namespace WelsVP
