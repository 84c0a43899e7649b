/*
 * Exercises the status store through its single process-wide instance: conversions and defaults,
 * separation of the two maps, the device snapshot, clearing, and use from several threads.
 */
#include "webrtc/rtc_base/status_store.h"

#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace {

// Every test shares the one store, so it is emptied before and after each; otherwise keys such as
// "k" would leak into later tests.
class StatusStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { store_->Clear(); }
  void TearDown() override { store_->Clear(); }

  StatusStore* const store_ = StatusStore::Instance();
};

TEST_F(StatusStoreTest, BoolsReadTrueUnlessFalse) {
  EXPECT_FALSE(store_->GetBool(true, "k", false));
  EXPECT_TRUE(store_->GetBool(true, "k", true));
  EXPECT_EQ(0, store_->SetBool(true, "k", false));
  EXPECT_FALSE(store_->GetBool(true, "k", true));
  store_->SetBool(true, "k", true);
  EXPECT_TRUE(store_->GetBool(true, "k", false));
  EXPECT_EQ("true", store_->GetString(true, "k", ""));
  // The maps are separate.
  EXPECT_FALSE(store_->GetBool(false, "k", false));
}

TEST_F(StatusStoreTest, IntsAndStringsWithDefaults) {
  EXPECT_EQ(5, store_->GetInt(true, "mic.iErrorCode", 5));
  EXPECT_EQ("none", store_->GetString(true, "mic.sPortName", "none"));
  store_->SetBool(true, "flag", true);
  EXPECT_EQ(0, store_->GetInt(true, "flag", 5));  // Not a number.
}

TEST_F(StatusStoreTest, DeviceStateOfEmptyAndWrittenStore) {
  StatusStore::DeviceState state;
  // Starts two fields at the wrong value, so the checks fail if the read leaves them untouched.
  state.mic_open = state.audio_disabled = true;
  store_->ReadDeviceState(&state);
  EXPECT_FALSE(state.mic_open);
  EXPECT_FALSE(state.mic_interrupted);
  EXPECT_FALSE(state.cam_open);
  EXPECT_FALSE(state.audio_disabled);
  EXPECT_FALSE(state.video_disabled);
  EXPECT_FALSE(state.app_background);

  store_->SetBool(true, StatusStore::kMicOpen, true);
  store_->SetBool(true, StatusStore::kVideoEnable, false);
  store_->SetBool(true, StatusStore::kAppBackground, true);
  store_->SetBool(false, StatusStore::kAudioEnable, false);  // Second map.
  store_->ReadDeviceState(&state);
  EXPECT_TRUE(state.mic_open);
  EXPECT_TRUE(state.video_disabled);
  EXPECT_TRUE(state.app_background);
  EXPECT_FALSE(state.audio_disabled);
}

TEST_F(StatusStoreTest, ClearEmptiesBothMaps) {
  store_->SetBool(true, "a", false);
  store_->SetBool(false, "b", false);
  store_->Clear();
  // Asks with a default of true: a surviving "false" would show, while an absent key gives the
  // default.
  EXPECT_TRUE(store_->GetBool(true, "a", true));
  EXPECT_TRUE(store_->GetBool(false, "b", true));
}

// Threads 0 and 2 write to the first map, 1 and 3 to the second, each under its own key while
// reading the other map. The results of those reads are ignored; they are there to contend for the
// locks.
TEST_F(StatusStoreTest, ConcurrentWritersAndReaders) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      const std::string key = "key" + std::to_string(t);
      for (int i = 0; i < 2000; ++i) {
        store_->SetBool(t % 2 == 0, key, i % 2 == 0);
        store_->GetBool(t % 2 != 0, "key0", false);
      }
      // Gives each key a known final value, whatever the loop wrote last.
      store_->SetBool(t % 2 == 0, key, false);
    });
  }
  for (auto& thread : threads)
    thread.join();
  for (int t = 0; t < 4; ++t)
    EXPECT_FALSE(store_->GetBool(t % 2 == 0, "key" + std::to_string(t), true));
}

}  // namespace
