/*
 * Checks that a refused start leaves no trace but its log lines: no file, no event, and a stop
 * that fails as well.
 */
#include "ua/recorder/media_file_recorder.h"

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_temp_dir.h"

namespace {

TEST(MediaFileRecorderTest, StartIsRefusedAndStopFindsNoRecording) {
  kiv_test::ScopedTempDir dir;
  kiv_test::CapturingLogSink log;
  int events = 0;
  {
    MediaFileRecorder recorder;
    // Counts every event, so that the zero expected below proves that none was sent.
    recorder.SetEventCallback([&events](int32_t, int64_t) { ++events; });
    const std::string path = dir.File("call.mp4");
    EXPECT_EQ(-1, recorder.StartRecord(2, 0, path.c_str(), MediaRecordAudioSettings(),
                                       MediaRecordVideoSettings(), 0));
    EXPECT_FALSE(std::ifstream(path).good());
    EXPECT_EQ(-1, recorder.StopRecord());
  }
  // Checked after the inner scope so that the recorder's destruction is covered as well.
  EXPECT_EQ(0, events);
  EXPECT_EQ(1, log.Count("error media recording is not available"));
  EXPECT_EQ(1, log.Count("MediaFileRecorder::StopRecord() error state is not recording"));
  // The entry line and the error line.
  EXPECT_EQ(2, log.Count("MediaFileRecorder::StopRecord()"));
  EXPECT_EQ(1, log.Count("MediaFileRecorder::~MediaFileRecorder()"));
}

}  // namespace
