#ifndef TEST_PARTICIPATION_PARTICIPANT_PROCESS_H_
#define TEST_PARTICIPATION_PARTICIPANT_PROCESS_H_

#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"

namespace kiv_test {

// The local configuration of an application whose pushed tone or level is
// measured: noise suppression off (it takes a steady tone for noise and holds
// it at its floor), gain control off (it moves levels), and echo control off
// with them: the second case of the runs at the defaults, processing off.
inline std::map<std::string, std::string> MeasuredAudioConfiguration() {
  return {{"user_specified_aec", "FALSE"}, {"user_specified_ans", "FALSE"}, {"user_specified_agc", "FALSE"}};
}

// One application of the engine library in a process of its own
// (participant_app), with its own core service child and log directory.
// Commands go to its stdin; its observer events are read from its stdout in
// arrival order:
//
//   ParticipantProcess alice;
//   ASSERT_TRUE(alice.ready());
//   alice.Join("room", "alice", room.base_url());
//   ASSERT_TRUE(alice.WaitForEvent("join:0"));
//
// The destructor releases the engine (closing stdin) and kills what is left.
class ParticipantProcess {
 public:
  struct Options {
    // The engine's log directory; a fresh temporary one when empty. A service
    // keeps its stored remote configuration there for the next start.
    std::string log_path;
    // When set, the application and its service trust only this CA file
    // (a mount namespace of their own).
    std::string trusted_ca;
    // The directory of the core service program; the build's
    // KivRtcCoreService when empty.
    std::string service_dir = {};
    // "NAME=value" pairs added to the application's (and so its service's)
    // environment.
    std::vector<std::string> environment = {};
    // The engine is made in web-compatible (H5) mode.
    bool h5_mode = false;
    // The application's stored local configuration (the SDK's keys and
    // their values, "user_specified_engine_mode" ...), written below the log
    // directory before the engine starts; none when empty.
    std::map<std::string, std::string> local_configuration = {};
  };

  ParticipantProcess() : ParticipantProcess(Options()) {}
  explicit ParticipantProcess(const Options& options);
  ~ParticipantProcess();
  ParticipantProcess(const ParticipantProcess&) = delete;
  ParticipantProcess& operator=(const ParticipantProcess&) = delete;

  // True once the engine exists and its service runs.
  bool ready() const { return ready_; }
  // The application's pid.
  pid_t pid() const { return process_.pid(); }
  // The service child's pid, 0 when unknown.
  pid_t service_pid() const { return service_pid_; }
  // The log directory given to the engine (the service's logs are below it).
  const std::string& log_path() const { return log_path_; }

  // Sends a command; true when the application took it (its "CALL" line
  // came) with result 0.
  bool Join(const std::string& channel, const std::string& user, const std::string& gslb,
            const std::vector<std::string>& agents = {});
  bool Leave();
  bool Publish();
  // Sets the channel profile, client role, publish mode and audio-only flag
  // of the joins that follow (profile 2 with role 1 selects the SDK's connect
  // mode 2; publish mode 0 publishes on joining, 1 leaves it to Publish).
  bool SetJoinProfile(int channel_profile, int client_role, int publish_mode = 0,
                      bool audio_only = false);
  // SetExternalVideoSource for `source_type` (0 camera, 1 screen).
  bool SetExternalVideoSource(int source_type, bool enable);
  // Pushes the packed frames of a raw video file (`format` as the engine's
  // frames: 1 I420, 3 NV12 ...) at 30 a second; how many were queued, -1 on
  // failure.
  int PushVideoFile(const std::string& path, int format, int width, int height,
                    int source_type);
  // Sends any command of participant_app ("source 48000 1", "push <file>",
  // "record <file>" ...); returns the result of its "CALL" line (-1 if none).
  int Call(const std::string& command);
  // Ends the recording "record <file>" began ("stoprecord"): the blocks
  // written (-1 on failure), and in |origin_s| the wall time at which the
  // file's first sample was heard on its blocks' pace: the earliest that any
  // block's arrival, less the samples before it, puts it. A first callback
  // that came late (the callback thread busy with a picture) does not move
  // the whole timeline. 0 when nothing was written.
  long StopRecording(double* origin_s);
  // Releases the engine and waits for the application to end; true when it
  // ended with status 0. Once only.
  bool Release(int timeout_ms = 15000);

  // After Release: the service's status as the library printed it on
  // reaping it (a wait status: 0 a clean exit, the signal's number for a
  // crash); none when no such line came.
  std::optional<int> ServiceExitStatus() const;

  // After Release: the service's process, frame queues ("/dev/shm/*_<pid>")
  // and port segment that still exist; empty when it left nothing behind.
  std::vector<std::string> ServiceLeftovers() const;

  // Waits until the event "<text>" arrived (at any time since the start).
  bool WaitForEvent(const std::string& text, int timeout_ms = 20000);
  // Waits until the `nth` event (from 1) starting with `prefix` arrived;
  // returns its text, empty on time-out.
  std::string WaitForEventPrefix(const std::string& prefix, size_t nth = 1,
                                 int timeout_ms = 20000);
  // How many events starting with `prefix` arrived, once the lines already
  // printed are read (it does not wait).
  size_t CountEvents(const std::string& prefix);
  // Every event read so far, in arrival order.
  const std::vector<std::string>& events() const { return events_; }
  // Every stdout line read so far (events, calls and the library's trace).
  const std::vector<std::string>& lines() const { return lines_; }
  // The same lines, each ending in a line feed (a failed run's record).
  std::string Text() const;

 private:
  // Reads one line into the records; false on end of output or time-out.
  bool ReadOne(int timeout_ms);
  // Reads one line the application has already printed; false when none is.
  bool ReadPrinted();
  // Keeps a line read in the records (an event, the service's pid).
  void Note(const std::string& line);

  // Only when the options give no log path.
  std::unique_ptr<ScopedTempDir> own_log_dir_;
  const std::string log_path_;
  ChildProcess process_;
  bool ready_ = false;
  bool released_ = false;
  pid_t service_pid_ = 0;
  // The service's start time, which tells it from a later process that
  // reuses its pid.
  long long service_start_time_ = -1;
  std::vector<std::string> events_;
  std::vector<std::string> lines_;
};

}  // namespace kiv_test

#endif  // TEST_PARTICIPATION_PARTICIPANT_PROCESS_H_
