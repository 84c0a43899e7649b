/*
 * Answers the SDK's media recording calls without recording. StartRecord refuses every request and
 * leaves the state untouched, so a StopRecord after it finds no recording and fails too. The mutex
 * guards the stored callback and the recording flag.
 */
#include "ua/recorder/media_file_recorder.h"

#include <utility>

#include "ua/recorder/recorder_log.h"

MediaFileRecorder::MediaFileRecorder() {
  RECORDER_LOG(LS_INFO, "MediaFileRecorder") << "MediaFileRecorder::MediaFileRecorder()";
}

MediaFileRecorder::~MediaFileRecorder() {
  RECORDER_LOG(LS_INFO, "MediaFileRecorder") << "MediaFileRecorder::~MediaFileRecorder()";
}

void MediaFileRecorder::SetEventCallback(EventCallback callback) {
  rtc::MutexLock hold(&mutex_);
  // Replaces any earlier callback; neither StartRecord nor StopRecord invokes it.
  callback_ = std::move(callback);
}

int32_t MediaFileRecorder::StartRecord(int32_t type, int32_t format, const char* /*path*/,
                                       const MediaRecordAudioSettings& /*audio*/,
                                       const MediaRecordVideoSettings& /*video*/,
                                       uint8_t /*flag*/) {
  // Answering 0 here would have the SDK report a recording that never runs.
  RECORDER_LOG(LS_ERROR, "MediaFileRecorder")
      << "MediaFileRecorder::StartRecord() type " << type << " format " << format
      << " error media recording is not available";
  // Returned before the path or the settings are looked at, so no file is created and no callback
  // runs.
  return -1;
}

int32_t MediaFileRecorder::StopRecord() {
  RECORDER_LOG(LS_INFO, "MediaFileRecorder") << "MediaFileRecorder::StopRecord()";
  rtc::MutexLock hold(&mutex_);
  if (!recording_) {
    RECORDER_LOG(LS_ERROR, "MediaFileRecorder")
        << "MediaFileRecorder::StopRecord() error state is not recording";
    return -1;
  }
  return 0;
}
