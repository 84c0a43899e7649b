// KivRtcCoreService: the core service program the engine library starts as
// its child. It opens the IPC server on a loopback port drawn from
// [--minport, --maxport], serves the library's connection and ends when the
// carrier releases it, or when it is told to end (SIGTERM). Every step prints
// a fixed line on standard output.
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "ua/api/linux_api/linux_client_api/linux_vyra_carrier.h"
#include "ua/api/log_impl/log_component/log_util.h"
#include "ua/api/log_impl/log_component/web_tracking.h"
#include "ua/api/log_impl/log_serialize/log_uploader.h"
#include "ua/api/sdk_impl/media_provider_adapter.h"
#include "ua/api/stats_impl/stats_web_tracking_sender.h"
#include "ua/nexo_shm/mapped_shm_queue.h"
#include "ua/recorder/sdk_recorder_factories.h"
#include "ua/signal/quorix/quorix_signal_session_impl.h"
#include "ua/signal/quorix_ws/quorix_ws_signal_session_impl.h"
#include "webrtc/rtc_base/flags.h"
#include "webrtc/rtc_base/heap_policy.h"
#include "webrtc/rtc_base/random.h"
#include "webrtc/rtc_base/timeutils.h"

DEFINE_bool(help, false, "Prints this message");
DEFINE_int(port, -1, "The port on which the server is listening.");
DEFINE_int(minport, 1000, "The lowest start port.");
DEFINE_int(maxport, 1200, "The highest start port.");
DEFINE_string(username, "", "name of participent");
DEFINE_string(logpath, "./", "The directory under which the logs are written.");
DEFINE_bool(h5mode, false, "h5 compatibility mode.");
DEFINE_int(parentpid, 0, "The pid of the program that started the service.");

namespace {

// Set by the release callback before it wakes main's wait.
std::atomic<bool> g_released(false);

// What ends main's wait, each a descriptor that poll() watches, so that main
// sleeps between its one-second checks and still sees each at once: the
// release callback (an eventfd), SIGTERM (a signalfd; the engine library tells
// its service to end this way) and the end of the parent (a pidfd).
class EndOfService {
 public:
  enum Reason { kNone, kReleased, kTerminated, kParentEnded };

  // |termination| is blocked in every thread already.
  EndOfService(const sigset_t& termination, pid_t parent)
      : parent_(parent),
        release_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
        termination_fd_(signalfd(-1, &termination, SFD_CLOEXEC | SFD_NONBLOCK)),
        // Without pidfds (kernels before 5.3) the parent is only checked
        // once a second.
        parent_fd_(static_cast<int>(syscall(SYS_pidfd_open, parent, 0))) {}
  EndOfService(const EndOfService&) = delete;
  EndOfService& operator=(const EndOfService&) = delete;
  ~EndOfService() {
    for (int fd : {release_fd_, termination_fd_, parent_fd_})
      if (fd >= 0) close(fd);
  }

  // Any thread, any number of times.
  void Release() {
    g_released = true;
    const uint64_t one = 1;
    if (release_fd_ >= 0 && write(release_fd_, &one, sizeof(one)) < 0) {
      // A full counter already wakes the wait.
    }
  }

  // Waits at most |timeout_ms| for an end; kNone when none came.
  Reason Wait(int timeout_ms) {
    if (g_released) return kReleased;
    pollfd fds[3];
    nfds_t count = 0;
    for (int fd : {release_fd_, termination_fd_, parent_fd_})
      if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
    if (poll(fds, count, timeout_ms) < 0 && errno != EINTR) return kNone;
    if (g_released) return kReleased;
    if (TerminationPending()) return kTerminated;
    if (ParentEnded()) return kParentEnded;
    return kNone;
  }

 private:
  bool TerminationPending() const {
    if (termination_fd_ >= 0) {
      signalfd_siginfo info;
      return read(termination_fd_, &info, sizeof(info)) == static_cast<ssize_t>(sizeof(info));
    }
    sigset_t termination;
    sigemptyset(&termination);
    sigaddset(&termination, SIGTERM);
    const timespec no_wait = {0, 0};
    return sigtimedwait(&termination, nullptr, &no_wait) == SIGTERM;
  }
  bool ParentEnded() const {
    if (getppid() != parent_) return true;
    pollfd ended = {parent_fd_, POLLIN, 0};
    return parent_fd_ >= 0 && poll(&ended, 1, 0) == 1;
  }

  const pid_t parent_;
  const int release_fd_;
  const int termination_fd_;
  const int parent_fd_;
};

void OnReleaseCarrier(EndOfService* end, int code) {
  printf("leave room and release, result %d \n", code);
  end->Release();
}

}  // namespace

int main(int argc, char* argv[]) {
  // The trace is read through a pipe: one flush per line.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  // Before any thread: a call's picture buffers, freed and made again at each
  // change of the camera's size, go back to the system instead of staying in
  // an allocator arena for the rest of the call.
  rtc::KeepLargeBlocksMapped();
  // However main ends, the exit hands the log component's managers back:
  // their queued events are sent and their uploads told to stop.
  RegisterLogComponentAtExit();

  // The service lives only as long as the program that started it, connected
  // or not. Its parent's pid is checked between the waits below rather than
  // armed as a death signal: that signal follows the parent's thread that
  // started us, which may end long before the parent does.
  pid_t parent = getppid();
  // Blocked before any thread exists, so that every thread inherits it and
  // the wait loop below takes it.
  sigset_t termination;
  sigemptyset(&termination);
  sigaddset(&termination, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &termination, nullptr);

  // Errors are reported by the parser; the flags set before one stand.
  rtc::FlagList::SetFlagsFromCommandLine(&argc, argv, false);
  if (FLAG_help) {
    printf("--port (The port on which the server is listening.)  type: int  default: -1 \n");
    printf("--username (name of participent)  type: string  default: nullptr \n");
    return 0;
  }

  // The library names itself on the command line: a parent that died before
  // the getppid() above left us with a new parent, which alone would look
  // alive for ever. Without the flag (an older library) the first parent
  // stands.
  if (FLAG_parentpid > 0) parent = static_cast<pid_t>(FLAG_parentpid);
  if (getppid() != parent) {
    printf("parent %d ended, release\n", static_cast<int>(parent));
    return 0;
  }

  printf("main::minPort=%d, maxPort=%d, h5mode=%d \n", FLAG_minport, FLAG_maxport,
         FLAG_h5mode ? 1 : 0);
  printf("main::logPath %s \n", FLAG_logpath);
  if (FLAG_minport > FLAG_maxport || FLAG_minport < 0 || FLAG_maxport < 0) return 0;

  webrtc::Random random(static_cast<uint64_t>(rtc::TimeUTCMicros()));
  const int port = static_cast<int>(
      random.Rand(static_cast<uint32_t>(FLAG_minport), static_cast<uint32_t>(FLAG_maxport)));
  printf("FLAG_maxport: %d, FLAG_minport: %d,  port: %d, username %s, log path: %s \n",
         FLAG_maxport, FLAG_minport, port, FLAG_username, FLAG_logpath);

  // The layers meet here: the SDK core makes its media provider through the
  // adapter and its recorders through theirs, and the provider's signalling
  // facade finds both session kinds. All before the carrier creates the
  // engine and its SDK core.
  SetSdkMediaProviderFactory(&CreateMediaProviderAdapter);
  InstallSdkRecorders();
  InstallQuorixHttpSession();
  // The statistics' log events go where the application's own life-cycle
  // events go: the tracking settings of the environment it handed down.
  ApplyWebTrackingEnvironment();
  // The payload key records live under the log root, which is known only
  // once the engine is made: each WebSocket session asks for it.
  QuorixWsSignalSessionImpl::Register([] { return LogUpLoader::Instance()->GetLogRootPath(); });

  // The log component's upload reports go where the application's
  // environment points the library's own reports.
  if (const char* host = getenv("KIV_RTC_WEB_TRACKING_ENDPOINT")) SetWebTrackingEndpointHost(host);

  EndOfService end(termination, parent);
  LinuxVyraCarrier* carrier = new LinuxVyraCarrier(
      [&end](int code) { OnReleaseCarrier(&end, code); }, FLAG_logpath, FLAG_h5mode);

  const int result = carrier->InitServerhandler(port);
  printf("InitServerhandler, result %d \n", result);
  if (result != 0) {
    delete carrier;
    return 255;
  }
  printf("current pid: %d, setPort: %d \n", static_cast<int>(getpid()), port);
  printf("Wait for ending...\n");

  // One-second steps on the monotonic clock, so that a step of the wall
  // clock cannot hold the shutdown back; each end wakes the wait at once.
  EndOfService::Reason reason = EndOfService::kNone;
  while (reason == EndOfService::kNone) reason = end.Wait(1000);
  if (reason == EndOfService::kParentEnded)
    printf("parent %d ended, release\n", static_cast<int>(parent));

  printf("release carrier\n");
  delete carrier;
  // The queues of an application that ended without removing them (killed
  // with SIGKILL) go with the service that outlived it.
  RemoveShmQueues(getpid());
  printf("vyracarrier release complete \n");
  return 0;
}
