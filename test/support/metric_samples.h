#ifndef TEST_SUPPORT_METRIC_SAMPLES_H_
#define TEST_SUPPORT_METRIC_SAMPLES_H_

#include <map>
#include <string>

#include "gtest/gtest.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace kiv_test {

// The one sample of the histogram `name`, -1 when it has none; a failure
// of the calling test when it has several.
inline int OnlyMetricSample(const std::string& name) {
  const std::map<int, int> samples = webrtc::metrics::Samples(name);
  if (samples.empty()) return -1;
  EXPECT_EQ(1, webrtc::metrics::NumSamples(name)) << name;
  return samples.begin()->first;
}

}  // namespace kiv_test

#endif  // TEST_SUPPORT_METRIC_SAMPLES_H_
