/*
 * Checks equality by changing single fields of a copied record, and checks that a reset record
 * equals a new one.
 */
#include "webrtc/modules/audio_processing/include/apm_config_record.h"

#include "gtest/gtest.h"

namespace webrtc {
namespace {

TEST(ApmConfigRecordTest, EqualOnlyWhenEveryFieldAndTheTextAgree) {
  ApmConfigRecord a;
  a.aec_enabled = true;
  a.ns_level = 2;
  a.experiments_description = "LevelController;";
  ApmConfigRecord b = a;
  EXPECT_TRUE(a == b);

  b.experiments_description = "LevelController;AgcClippingLevelExperiment;";
  EXPECT_FALSE(a == b);
  // Copying again undoes the previous change, so the next comparison sees one differing field
  // only.
  b = a;
  b.noise_robust_agc_enabled = true;
  EXPECT_FALSE(a == b);
  b = a;
  b.aecm_routing_mode = 1;
  EXPECT_TRUE(a != b);
}

TEST(ApmConfigRecordTest, ResetClearsEveryField) {
  ApmConfigRecord record;
  // One flag, one level and the text stand for the kinds of field.
  record.agc_enabled = true;
  record.agc_mode = 3;
  record.experiments_description = "x";
  record.Reset();
  EXPECT_TRUE(record == ApmConfigRecord());
  EXPECT_TRUE(record.experiments_description.empty());
}

}  // namespace
}  // namespace webrtc
