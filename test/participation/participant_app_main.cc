// participant_app: one application of the engine library for the tests of a
// whole participation. It creates an engine (which starts its own core
// service), takes one command per stdin line and prints one stdout line per
// observer event; test/participation/participant_process.h drives it.
//
//   participant_app [--h5mode] <service dir> <log path> <min port> <max port> [<CA file>]
//
// --h5mode makes the engine web-compatible.
// With a CA file, the application and its service run in a mount namespace of
// their own in which that file is the system's trusted TLS root bundle (for
// servers that a test serves with its own certificate).
//
// Prints "READY" once the engine exists ("NO ENGINE" and exit status 1 when
// it cannot be made). Commands and what they print:
//   join <channel> <user> <gslb url> [<agent server> ...]   "CALL join <result>"
//   leave | publish | unpublish                              "CALL <name> <result>"
//   profile <channel profile> <client role> [<publish mode> [<audio only 0|1>]]
//                            for the joins that follow: "CALL profile 0"
//   videoformat <0|1>  the joins' remote video: access units (0) or decoded pictures: "CALL videoformat 0"
//   tracks <camera 0|1> <screen 0|1>  SetPublishCameraTrack, SetPublishScreenTrack: "CALL tracks 0"
//   videoprofile <profile> <track>  SetVideoProfile: "CALL videoprofile <result>"
//   extvideo <source type> <0|1>  SetExternalVideoSource: "CALL extvideo <result>"
//   dualstream <0|1>          SetDualStream of the camera (the small stream beside the
//                            large one) for the publishes that follow: "CALL dualstream <result>"
//   pushvideo <file> <format> <width> <height> <source type>
//                            pushes the file's packed frames at 30 fps:
//                            "CALL pushvideo <frames queued>"
//   streamvideo <file> <format> <width> <height> <source type> <times file> [<cycles>]
//                            pushes the file's packed frames at 30 fps on the steady
//                            clock from a thread of its own, the whole file <cycles>
//                            times (1 when not given): "CALL streamvideo 0", then
//                            "EVENT video-pushed:<frames queued>:<frames>" once all went;
//                            the times file gets "<frame index> <CLOCK_MONOTONIC ns of the
//                            push call>" a line
//   recordvideo <raw file> <index file>  writes the bytes of every received video frame
//                            to the raw file and "<CLOCK_MONOTONIC ns> <bytes> <track>
//                            <user>" a frame to the index file: "CALL recordvideo 0"
//   stoprecordvideo          closes both: "CALL stoprecordvideo <frames written>"
//   source <rate> <channels>  the external audio source: "CALL source <result>"
//   volume <0..100>          SetExternalAudioVolume: "CALL volume <result>"
//   mix <wav file> <local play 0|1> <replace microphone 0|1> <cycles>
//                            StartAudioMixing: "CALL mix <result>"; its states come
//                            as "EVENT mixing:<state>:<code>"
//   stopmix                  StopAudioMixing: "CALL stopmix <result>"
//   effect <sound id> <wav file> <cycles> <publish 0|1>
//                            PlayAudioEffect: "CALL effect <result>"
//   stopeffect <sound id>    StopAudioEffect: "CALL stopeffect <result>"
//   push <raw file> [<cycles>]  pushes the file (16-bit PCM at the source's layout) in
//                            10 ms blocks on the steady clock, the whole file <cycles>
//                            times (1 when not given): "CALL push 0", then
//                            "EVENT pushed:<wall seconds of the first push>:<blocks>"
//                            once all went ("EVENT push-refused:<n>" counts refusals)
//   stoppush                 ends both pushes (audio, streamvideo) where they are, each
//                            with its closing event: "CALL stoppush 0"
//   record <raw file>        writes every received block's first channel to the file:
//                            "CALL record 0", "EVENT heard-start:<wall seconds>:<rate>"
//   stoprecord               closes it: "EVENT heard-origin:<wall seconds>" (when a block
//                            was written: the earliest that a block's arrival, less
//                            the samples before it, puts the first sample), then
//                            "CALL stoprecord <blocks written>"
//   stopreceiving            the engine's StopRecording (every remote user is
//                            unsubscribed): "CALL stopreceiving <result>"
//   stall <ms>               the next audio callback blocks <ms> (an application that
//                            stops reading): "CALL stall 0", then "EVENT stall-start"
//                            and "EVENT stall-end:<blocks heard before it>"
//   loop                     pushes every received block back into the external
//                            source (an echo), its first channel when the source is
//                            mono at the received rate: "CALL loop 0"; blocks that
//                            do not fit the source are counted, "EVENT loop-skipped:<n>"
//                            once at the end
//   release                  releases the engine, prints "RELEASED" and ends
// Events: "EVENT join:<code>", "EVENT leave:<code>", "EVENT publish:<code>:<0|1>",
// "EVENT online:<user>", "EVENT offline:<user>", "EVENT error:<code>",
// "EVENT audio:<rate>:<channels>:<samples>", "EVENT video:<user>:<track>:<bytes>".
// End of stdin releases the engine as "release" does.
#include <sched.h>
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <mutex>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "kiv_rtc_engine.h"

namespace {

std::mutex g_print_mutex;

void PrintLine(const char* format, ...) {
  std::lock_guard<std::mutex> lock(g_print_mutex);
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  printf("\n");
  fflush(stdout);
}

// The wall clock in seconds: the push and the receive times compare across
// processes.
double WallSeconds() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

int64_t MonotonicNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The received video frames, written while a recording is open.
class VideoRecorder {
 public:
  bool Open(const std::string& raw_path, const std::string& index_path) {
    std::lock_guard<std::mutex> lock(mutex_);
    raw_.open(raw_path, std::ios::binary | std::ios::trunc);
    index_.open(index_path, std::ios::trunc);
    frames_ = 0;
    return raw_.good() && index_.good();
  }
  long Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    raw_.close();
    index_.close();
    return frames_;
  }
  void Write(const char* user_id, const KivRTCVideoDataInfo& info) {
    const int64_t now = MonotonicNs();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!raw_.is_open() || info.frame->size <= 0) return;
    raw_.write(reinterpret_cast<const char*>(info.frame->data), info.frame->size);
    index_ << now << " " << info.frame->size << " " << info.track << " " << user_id << "\n";
    ++frames_;
  }

 private:
  std::mutex mutex_;
  std::ofstream raw_;
  std::ofstream index_;
  long frames_ = 0;
};

VideoRecorder g_video_recorder;

// The received audio, written while a recording is open.
class Recorder {
 public:
  bool Open(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    file_.open(path, std::ios::binary | std::ios::trunc);
    blocks_ = 0;
    return file_.good();
  }
  long Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_.is_open() && blocks_ > 0) PrintLine("EVENT heard-origin:%.6f", origin_);
    file_.close();
    return blocks_;
  }
  void Write(const KivRTCAudioFrameData& frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!file_.is_open() || frame.bits_per_sample != 16 || frame.channels < 1) return;
    const double now = WallSeconds();
    if (blocks_++ == 0) {
      PrintLine("EVENT heard-start:%.6f:%d", now, frame.sample_rate);
      origin_ = now;
      frames_written_ = 0;
    }
    if (frame.sample_rate > 0)
      origin_ = std::min(origin_, now - static_cast<double>(frames_written_) / frame.sample_rate);
    const int16_t* pcm = reinterpret_cast<const int16_t*>(frame.data);
    const int frames = std::min(frame.samples, frame.byte_count / 2) / frame.channels;
    frames_written_ += frames;
    for (int i = 0; i < frames; ++i) {
      file_.write(reinterpret_cast<const char*>(&pcm[i * frame.channels]), 2);
    }
  }

 private:
  std::mutex mutex_;
  std::ofstream file_;
  long blocks_ = 0;
  long frames_written_ = 0;
  double origin_ = 0;
};

// The thread of one push that goes through its material a number of times
// (cycles); the push's owner declares it last, so that it ends first.
class PushThread {
 public:
  ~PushThread() { Join(); }
  // Runs |push| on a thread of its own (after Join), which goes through its
  // material |cycles| times unless stopped() turns true.
  void Start(int cycles, std::function<void()> push) {
    Join();
    stop_ = false;
    cycles_ = cycles;
    thread_ = std::thread(std::move(push));
  }
  bool stopped() const { return stop_; }
  // Ends the push where it is and waits for its thread.
  void Stop() {
    stop_ = true;
    Join();
  }
  // At release: a push of one cycle goes to its end, as the tests of a
  // whole file expect; one of several ends where it is.
  void Finish() {
    if (cycles_ > 1) stop_ = true;
    Join();
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  int cycles_ = 1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Pushes a raw PCM file in 10 ms blocks, on the steady clock, from a thread
// of its own.
class Pusher {
 public:
  bool Start(KivRTCEngine* engine, const std::string& path, int rate, int channels, int cycles) {
    thread_.Join();
    std::ifstream file(path, std::ios::binary);
    pcm_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    const size_t block = static_cast<size_t>(rate / 100) * channels * 2;
    if (!file.good() && !file.eof()) return false;
    if (block == 0 || pcm_.size() < block || cycles < 1) return false;
    const long cycle_blocks = static_cast<long>(pcm_.size() / block);
    thread_.Start(cycles, [this, engine, block, cycle_blocks, cycles] {
      const auto start = std::chrono::steady_clock::now();
      double first = 0;
      long refused = 0, blocks = 0;
      for (; blocks < cycle_blocks * cycles && !thread_.stopped(); ++blocks) {
        const size_t at = static_cast<size_t>(blocks % cycle_blocks) * block;
        std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * blocks));
        if (blocks == 0) first = WallSeconds();
        if (engine->PushExternalAudioFrameRawData(&pcm_[at], static_cast<int32_t>(block),
                                                  static_cast<uint64_t>(blocks * 10)) != 0) {
          ++refused;
        }
      }
      if (refused) PrintLine("EVENT push-refused:%ld", refused);
      PrintLine("EVENT pushed:%.6f:%ld", first, blocks);
    });
    return true;
  }
  void Stop() { thread_.Stop(); }
  void Finish() { thread_.Finish(); }

 private:
  std::vector<char> pcm_;
  PushThread thread_;
};

Recorder g_recorder;
// How long the next audio callback blocks (0: it does not).
std::atomic<int> g_stall_ms{0};
std::atomic<long> g_blocks_heard{0};

// Sends what the application hears back as what it says (the `loop` command).
class Looper {
 public:
  void Start(KivRTCEngine* engine, int source_rate, int source_channels) {
    rate_ = source_rate;
    mono_source_ = source_channels == 1;
    engine_.store(engine);
  }
  void Push(const KivRTCAudioFrameData& frame) {
    KivRTCEngine* engine = engine_.load();
    if (engine == nullptr) return;
    const int frames = frame.channels > 0 ? std::min(frame.samples, frame.byte_count / 2) / frame.channels : 0;
    if (frame.bits_per_sample != 16 || frame.sample_rate != rate_ || !mono_source_ ||
        frames != rate_ / 100 || frames > kMaxFrames) {
      ++skipped_;
      return;
    }
    const int16_t* pcm = reinterpret_cast<const int16_t*>(frame.data);
    for (int i = 0; i < frames; ++i) block_[i] = pcm[i * frame.channels];
    engine->PushExternalAudioFrameRawData(block_, frames * 2, static_cast<uint64_t>(pushed_++ * 10));
  }
  void Stop() {
    if (engine_.exchange(nullptr) != nullptr && skipped_ > 0)
      PrintLine("EVENT loop-skipped:%ld", skipped_.load());
  }

 private:
  std::atomic<KivRTCEngine*> engine_{nullptr};
  int rate_ = 0;
  bool mono_source_ = false;
  static constexpr int kMaxFrames = 480;  // 10 ms at 48 kHz
  int16_t block_[kMaxFrames];
  uint64_t pushed_ = 0;
  std::atomic<long> skipped_{0};
};

Looper g_looper;

class PrintingObserver : public KivRTCEngineEventHandler {
 public:
  void OnError(int32_t code) override { PrintLine("EVENT error:%d", code); }
  void OnJoinChannelResult(int32_t code) override { PrintLine("EVENT join:%d", code); }
  void OnLeaveChannelResult(int32_t code) override { PrintLine("EVENT leave:%d", code); }
  void OnAudioMixingStateChanged(int32_t state, int32_t code) override {
    PrintLine("EVENT mixing:%d:%d", state, code);
  }
  void OnRemoteUserOnLineNotify(const char* user_id) override {
    PrintLine("EVENT online:%s", user_id);
  }
  void OnRemoteUserOffLineNotify(const char* user_id) override {
    PrintLine("EVENT offline:%s", user_id);
  }
  void OnPublishChangeNotify(int32_t code, bool published) override {
    PrintLine("EVENT publish:%d:%d", code, published ? 1 : 0);
  }
  void OnAudioDataReceived(const KivRTCAudioDataInfo* info) override {
    if (const int stall_ms = g_stall_ms.exchange(0)) {
      PrintLine("EVENT stall-start");
      std::this_thread::sleep_for(std::chrono::milliseconds(stall_ms));
      PrintLine("EVENT stall-end:%ld", g_blocks_heard.load());
    }
    ++g_blocks_heard;
    g_recorder.Write(*info->frame);
    g_looper.Push(*info->frame);
    // One event for the first block: a block every 10 ms would flood the test.
    if (!audio_told_.exchange(true)) {
      PrintLine("EVENT audio:%d:%d:%d", info->frame->sample_rate, info->frame->channels,
                info->frame->samples);
    }
  }
  void OnVideoDataReceived(const char* user_id, const KivRTCVideoDataInfo* info) override {
    g_video_recorder.Write(user_id, *info);
    PrintLine("EVENT video:%s:%d:%d", user_id, info->track, info->frame->size);
  }

 private:
  std::atomic<bool> audio_told_{false};
};

// The words of one command line.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

int32_t Join(KivRTCEngine* engine, const std::vector<std::string>& words,
             const KivRTCJoinConfig& config) {
  if (words.size() < 4) return -1;
  std::vector<const char*> gslb = {words[3].c_str()};
  std::vector<const char*> agents;
  for (size_t i = 4; i < words.size(); ++i) agents.push_back(words[i].c_str());
  KivRTCAuthInfo auth = {};
  auth.channel_id = words[1].c_str();
  auth.user_id = words[2].c_str();
  auth.user_name = words[2].c_str();
  auth.app_id = "participation-app";
  auth.nonce = "participation-nonce";
  auth.token = "participation-token";
  auth.gslb_servers = gslb.data();
  auth.gslb_server_count = static_cast<int32_t>(gslb.size());
  auth.agent_servers = agents.empty() ? nullptr : agents.data();
  auth.agent_server_count = static_cast<int32_t>(agents.size());
  auth.timestamp = static_cast<int64_t>(time(nullptr));
  return engine->JoinChannel(auth, config);
}

// Bytes of one packed frame of `format` (0 BGRA, 1 I420, 2 NV21, 3 NV12).
uint64_t FrameBytes(int format, int width, int height) {
  const uint64_t pixels = static_cast<uint64_t>(width) * height;
  if (format == 0) return pixels * 4;
  const uint64_t chroma = static_cast<uint64_t>((width + 1) / 2) * ((height + 1) / 2);
  return pixels + 2 * chroma;
}

// A whole file in one read (empty when it cannot be read): read byte by
// byte, a few hundred MB of pictures took seconds, far more in a sanitized
// build, and delayed the push behind the call's schedule.
std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  std::vector<uint8_t> bytes;
  if (!file) return bytes;
  bytes.resize(static_cast<size_t>(file.tellg()));
  file.seekg(0);
  if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    bytes.clear();
  return bytes;
}

// Pushes the packed frames of a raw video file, 30 a second; how many were queued.
int32_t PushVideoFile(KivRTCEngine* engine, const std::vector<std::string>& words) {
  if (words.size() != 6) return -1;
  const std::vector<uint8_t> bytes = ReadWholeFile(words[1]);
  const int format = atoi(words[2].c_str());
  const int width = atoi(words[3].c_str());
  const int height = atoi(words[4].c_str());
  const uint64_t frame_bytes = FrameBytes(format, width, height);
  if (frame_bytes == 0) return -1;
  int32_t queued = 0;
  for (uint64_t at = 0; at + frame_bytes <= bytes.size(); at += frame_bytes) {
    KivRTCVideoFrame frame = {};
    frame.format = format;
    frame.data = const_cast<uint8_t*>(bytes.data() + at);
    frame.data_length = frame_bytes;
    frame.width = width;
    frame.height = height;
    frame.timestamp = static_cast<int64_t>(at / frame_bytes) * 33;
    if (engine->PushExternalVideoFrame(&frame, atoi(words[5].c_str())) == 0) ++queued;
    std::this_thread::sleep_for(std::chrono::milliseconds(33));
  }
  return queued;
}

// Pushes the packed frames of a raw video file at 30 a second on the steady
// clock, from a thread of its own, noting when each push call was made.
class VideoPusher {
 public:
  bool Start(KivRTCEngine* engine, const std::vector<std::string>& words) {
    thread_.Join();
    if (words.size() != 7 && words.size() != 8) return false;
    const int cycles = words.size() == 8 ? atoi(words[7].c_str()) : 1;
    bytes_ = ReadWholeFile(words[1]);
    format_ = atoi(words[2].c_str());
    width_ = atoi(words[3].c_str());
    height_ = atoi(words[4].c_str());
    source_type_ = atoi(words[5].c_str());
    times_.open(words[6], std::ios::trunc);
    frame_bytes_ = FrameBytes(format_, width_, height_);
    if (frame_bytes_ == 0 || bytes_.size() < frame_bytes_ || !times_.good() || cycles < 1)
      return false;
    thread_.Start(cycles, [this, engine, cycles] { Run(engine, cycles); });
    return true;
  }
  void Stop() { thread_.Stop(); }
  void Finish() { thread_.Finish(); }

 private:
  void Run(KivRTCEngine* engine, int cycles) {
    const auto start = std::chrono::steady_clock::now();
    const long cycle_frames = static_cast<long>(bytes_.size() / frame_bytes_);
    long queued = 0, frames = 0;
    for (; frames < cycle_frames * cycles && !thread_.stopped(); ++frames) {
      const uint64_t at = static_cast<uint64_t>(frames % cycle_frames) * frame_bytes_;
      std::this_thread::sleep_until(start + std::chrono::microseconds(33333 * frames));
      KivRTCVideoFrame frame = {};
      frame.format = format_;
      frame.data = bytes_.data() + at;
      frame.data_length = frame_bytes_;
      frame.width = width_;
      frame.height = height_;
      frame.timestamp = frames * 33;
      times_ << frames << " " << MonotonicNs() << "\n";
      if (engine->PushExternalVideoFrame(&frame, source_type_) == 0) ++queued;
    }
    times_.close();
    PrintLine("EVENT video-pushed:%ld:%ld", queued, frames);
  }

  std::vector<uint8_t> bytes_;
  int format_ = 0, width_ = 0, height_ = 0, source_type_ = 0;
  uint64_t frame_bytes_ = 0;
  std::ofstream times_;
  PushThread thread_;
};

// The system bundle that libcurl reads by default.
constexpr char kSystemCaBundle[] = "/etc/ssl/certs/ca-certificates.crt";

bool TrustOnly(const char* ca_file) {
  return unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount(ca_file, kSystemCaBundle, nullptr, MS_BIND, nullptr) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  // A web-compatible engine's service sends plain audio, not RED.
  const bool h5_mode = argc > 1 && strcmp(argv[1], "--h5mode") == 0;
  if (h5_mode) {
    --argc;
    ++argv;
  }
  if (argc != 5 && argc != 6) {
    fprintf(stderr,
            "usage: participant_app [--h5mode] <service dir> <log path> <min port> <max port> "
            "[<CA file>]\n");
    return 2;
  }
  if (argc == 6 && !TrustOnly(argv[5])) {
    PrintLine("NO ENGINE: cannot trust %s (%s)", argv[5], strerror(errno));
    return 1;
  }
  PrintingObserver observer;
  KivRTCEngine* engine =
      CreateKivRTCEngineInstance(&observer, atoi(argv[3]), atoi(argv[4]), argv[2], argv[1], h5_mode);
  if (engine == nullptr) {
    PrintLine("NO ENGINE");
    return 1;
  }
  PrintLine("READY");
  KivRTCJoinConfig join_config = {};
  Pusher pusher;
  VideoPusher video_pusher;
  int source_rate = 0, source_channels = 0;
  for (std::string line; std::getline(std::cin, line);) {
    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    const std::string& command = words[0];
    if (command == "release") break;
    int32_t result = -1;
    if (command == "join") {
      result = Join(engine, words, join_config);
    } else if (command == "profile" && words.size() >= 3 && words.size() <= 5) {
      join_config.channel_profile = atoi(words[1].c_str());
      join_config.client_role = atoi(words[2].c_str());
      join_config.publish_mode = words.size() >= 4 ? atoi(words[3].c_str()) : 0;
      join_config.audio_only = words.size() == 5 && atoi(words[4].c_str()) != 0;
      // Audio only publishes no camera or screen track either.
      engine->SetPublishCameraTrack(!join_config.audio_only);
      engine->SetPublishScreenTrack(!join_config.audio_only);
      result = 0;
    } else if (command == "videoformat" && words.size() == 2) {
      // 0: remote video reaches the observer as H.264 access units; 1: as
      // decoded pictures.
      join_config.video_format = atoi(words[1].c_str());
      result = 0;
    } else if (command == "tracks" && words.size() == 3) {
      engine->SetPublishCameraTrack(atoi(words[1].c_str()) != 0);
      engine->SetPublishScreenTrack(atoi(words[2].c_str()) != 0);
      result = 0;
    } else if (command == "videoprofile" && words.size() == 3) {
      result = engine->SetVideoProfile(atoi(words[1].c_str()), atoi(words[2].c_str()));
    } else if (command == "extvideo" && words.size() == 3) {
      result = engine->SetExternalVideoSource(atoi(words[2].c_str()) != 0, false,
                                              atoi(words[1].c_str()), 0);
    } else if (command == "dualstream" && words.size() == 2) {
      result = engine->SetDualStream(atoi(words[1].c_str()) != 0, 1);
    } else if (command == "pushvideo") {
      result = PushVideoFile(engine, words);
    } else if (command == "streamvideo") {
      result = video_pusher.Start(engine, words) ? 0 : -1;
    } else if (command == "recordvideo" && words.size() == 3) {
      result = g_video_recorder.Open(words[1], words[2]) ? 0 : -1;
    } else if (command == "stoprecordvideo") {
      result = static_cast<int32_t>(g_video_recorder.Close());
    } else if (command == "source" && words.size() == 3) {
      source_rate = atoi(words[1].c_str());
      source_channels = atoi(words[2].c_str());
      result = engine->SetExternalAudioSource(true, source_rate, source_channels);
    } else if (command == "volume" && words.size() == 2) {
      result = engine->SetExternalAudioVolume(atoi(words[1].c_str()));
    } else if (command == "mix" && words.size() == 5) {
      result = engine->StartAudioMixing(words[1].c_str(), words[2] == "1", words[3] == "1",
                                        atoi(words[4].c_str()));
    } else if (command == "stopmix" && words.size() == 1) {
      result = engine->StopAudioMixing();
    } else if (command == "effect" && words.size() == 5) {
      result = engine->PlayAudioEffect(atoi(words[1].c_str()), words[2].c_str(),
                                       atoi(words[3].c_str()), words[4] == "1");
    } else if (command == "stopeffect" && words.size() == 2) {
      result = engine->StopAudioEffect(atoi(words[1].c_str()));
    } else if (command == "push" && (words.size() == 2 || words.size() == 3)) {
      const int cycles = words.size() == 3 ? atoi(words[2].c_str()) : 1;
      result = pusher.Start(engine, words[1], source_rate, source_channels, cycles) ? 0 : -1;
    } else if (command == "stoppush" && words.size() == 1) {
      pusher.Stop();
      video_pusher.Stop();
      result = 0;
    } else if (command == "record" && words.size() == 2) {
      result = g_recorder.Open(words[1]) ? 0 : -1;
    } else if (command == "stall" && words.size() == 2) {
      g_stall_ms = atoi(words[1].c_str());
      result = 0;
    } else if (command == "stoprecord") {
      result = static_cast<int32_t>(g_recorder.Close());
    } else if (command == "loop") {
      g_looper.Start(engine, source_rate, source_channels);
      result = 0;
    } else if (command == "leave") {
      result = engine->LeaveChannel();
    } else if (command == "publish") {
      result = engine->Publish();
    } else if (command == "unpublish") {
      result = engine->Unpublish();
    } else if (command == "stopreceiving") {
      result = engine->StopRecording();  // unsubscribes every remote user
    }
    PrintLine("CALL %s %d", command.c_str(), result);
  }
  pusher.Finish();
  video_pusher.Finish();
  g_recorder.Close();
  g_video_recorder.Close();
  g_looper.Stop();
  engine->Release();
  PrintLine("RELEASED");
  return 0;
}
