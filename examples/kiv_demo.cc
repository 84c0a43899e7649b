// kiv_demo: a small application of the engine library. It creates an engine
// (which starts the core service), joins a channel, publishes a moving I420
// test pattern (each picture carrying its number and push time, see
// demo_picture.h) and 1 kHz tone bursts as external sources, prints every
// observer event with the time since start and, once a second, what it sees
// of the other participant's video (size, rate, PSNR against what was
// pushed, delay) and hears; it leaves --duration seconds after the join
// answer, writes a PNG of the last picture it saw (--snapshot) and releases
// the engine. A join that fails is printed with its code;
// the demo then ends at once, as cleanly as after a call.
//
// `make demo` (tools/run-demo.sh) starts the loopback room server and two of
// these against it; `kiv_demo --help` lists the options.
//
// Every default is local: the server address is on the loopback interface.
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "demo_picture.h"
#include "kiv_rtc_engine.h"

namespace {

using Clock = std::chrono::steady_clock;

// Print stamps its lines against this instant and main derives each video frame's timestamp from
// it, so the two can be compared directly. The steady clock keeps both from jumping when the wall
// clock is set.
const Clock::time_point g_start = Clock::now();
// Held over the several printf calls that make up one line, so that lines from observer callbacks
// and from main's loop cannot mix.
std::mutex g_print_mutex;

// One line with the seconds since start in front.
void Print(const char* format, ...) {
  // Taken before the lock: a caller that had to wait still prints the time of its call, so
  // neighbouring stamps can be slightly out of order.
  const double seconds = std::chrono::duration<double>(Clock::now() - g_start).count();
  std::lock_guard<std::mutex> lock(g_print_mutex);
  printf("[%8.3f] ", seconds);
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  printf("\n");
  // Each line gets out at once, even when stdout is a pipe or a file and would otherwise be
  // buffered in large chunks.
  fflush(stdout);
}

// The initial values are also the documentation: main passes a fresh Options to PrintUsage, so
// changing a default here changes the help text with it.
struct Options {
  std::string channel = "kiv-demo";
  std::string user = "demo-user";
  std::string app = "kiv-demo-app";
  std::string token = "demo-token";
  std::string nonce = "demo-nonce";
  std::string gslb = "http://127.0.0.1:7080";
  double duration_s = 5;
  double join_timeout_s = 20;
  // 4:3, as the default camera profile (640x480) sends it.
  int width = 640;
  int height = 480;
  int fps = 15;
  std::string service_dir = KIV_DEMO_SERVICE_DIR;
  std::string log_path = "/tmp";
  int min_port = 43000;
  int max_port = 43400;
  int tone_hz = 1000;
  // The tone sounds for burst_ms, then pauses as long (0: steady), the
  // first burst burst_offset_ms after the start: speech-like material, which
  // the noise suppressor leaves alone where it takes a steady tone for noise.
  int burst_ms = 300;
  // Counted from each demo's own start. With burst_ms at 300, one participant at offset 0 and
  // another at 300, started together, sound in turn.
  int burst_offset_ms = 0;
  // Channel profile 2 with client role 1: host candidates, no TURN server.
  int channel_profile = 2;
  int client_role = 1;
  bool audio_only = false;
  std::string snapshot;
};

// The arguments after the format must stay in the order of its conversions; a new option needs its
// line in the text and its argument at the same position.
void PrintUsage(const Options& defaults) {
  printf("usage: kiv_demo [option value] ...\n"
         "  --gslb URL          allocation server (default %s)\n"
         "  --channel C         channel to join (default %s)\n"
         "  --user U            user id and display name (default %s)\n"
         "  --app A             application id (default %s)\n"
         "  --token T           join token (default %s)\n"
         "  --nonce N           join nonce (default %s)\n"
         "  --duration S        seconds to stay after the join answer (default %g)\n"
         "  --join-timeout S    seconds to wait for the join answer (default %g)\n"
         "  --width W           test pattern width, even (default %d)\n"
         "  --height H          test pattern height, even (default %d)\n"
         "  --fps F             test pattern frame rate (default %d)\n"
         "  --service-dir DIR   directory of KivRtcCoreService (default %s)\n"
         "  --log-path DIR      directory for the logs (default %s)\n"
         "  --min-port P        lowest port of the service (default %d)\n"
         "  --max-port P        highest port of the service (default %d)\n"
         "  --tone-hz F         frequency of the pushed tone (default %d)\n"
         "  --burst-ms B        the tone on for B ms, then off as long; 0: steady (default %d)\n"
         "  --burst-offset-ms O the first burst O ms after the start (default %d)\n"
         "  --channel-profile P channel profile of the join (default %d: host candidates)\n"
         "  --client-role R     client role of the join (default %d)\n"
         "  --audio-only 0|1    publish audio only, no test pattern (default %d)\n"
         "  --snapshot FILE     write the last remote picture seen as PNG (ffmpeg)\n"
         "  --help              this text\n",
         defaults.gslb.c_str(), defaults.channel.c_str(), defaults.user.c_str(),
         defaults.app.c_str(), defaults.token.c_str(), defaults.nonce.c_str(), defaults.duration_s,
         defaults.join_timeout_s, defaults.width, defaults.height, defaults.fps,
         defaults.service_dir.c_str(), defaults.log_path.c_str(), defaults.min_port,
         defaults.max_port, defaults.tone_hz, defaults.burst_ms, defaults.burst_offset_ms,
         defaults.channel_profile, defaults.client_role,
         defaults.audio_only ? 1 : 0);
}

// False on a bad command line; `help` is set by --help.
bool ParseOptions(int argc, char** argv, Options* options, bool* help) {
  // Both tables point straight into *options, so a plain text or integer option needs only a row
  // here and a line in PrintUsage. Options of another type are handled by name in the loop below.
  const std::map<std::string, std::string*> texts = {
      {"--channel", &options->channel},         {"--user", &options->user},
      {"--app", &options->app},                 {"--token", &options->token},
      {"--nonce", &options->nonce},             {"--gslb", &options->gslb},
      {"--service-dir", &options->service_dir}, {"--log-path", &options->log_path},
      {"--snapshot", &options->snapshot}};
  const std::map<std::string, int*> numbers = {{"--width", &options->width},
                                               {"--height", &options->height},
                                               {"--fps", &options->fps},
                                               {"--min-port", &options->min_port},
                                               {"--max-port", &options->max_port},
                                               {"--tone-hz", &options->tone_hz},
                                               {"--burst-ms", &options->burst_ms},
                                               {"--burst-offset-ms", &options->burst_offset_ms},
                                               {"--channel-profile", &options->channel_profile},
                                               {"--client-role", &options->client_role}};
  // Options come as name and value, hence the step of two. A repeated option keeps its last value.
  // --help stands alone and returns before the range check, so `--width 3 --help` still prints the
  // help.
  for (int i = 1; i < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--help") {
      *help = true;
      return true;
    }
    // Catches a name at the very end: for `kiv_demo --fps`, argc is 2 and i + 1 is 2 as well, so
    // there is no value to read.
    if (i + 1 >= argc) {
      fprintf(stderr, "kiv_demo: %s needs a value\n", name.c_str());
      return false;
    }
    const char* value = argv[i + 1];
    if (name == "--duration") {
      options->duration_s = atof(value);
    } else if (name == "--join-timeout") {
      options->join_timeout_s = atof(value);
    } else if (name == "--audio-only") {
      options->audio_only = atoi(value) != 0;
    } else if (texts.count(name)) {
      *texts.at(name) = value;
    } else if (numbers.count(name)) {
      *numbers.at(name) = atoi(value);
    } else {
      fprintf(stderr, "kiv_demo: unknown option %s\n", name.c_str());
      return false;
    }
  }
  // I420 halves both dimensions for chroma, hence the even sizes; main divides by fps, so it
  // cannot be 0; and a tone must stay below 24000 Hz, half of kToneRate, to be representable. atoi
  // turns a word into 0, so `--fps abc` is refused here too.
  if (options->width < 2 || options->height < 2 || options->width % 2 || options->height % 2 ||
      options->fps < 1 || options->duration_s < 0 || options->join_timeout_s < 0 ||
      options->tone_hz < 1 || options->tone_hz >= 24000 || options->burst_ms < 0 ||
      options->burst_offset_ms < 0) {
    fprintf(stderr,
            "kiv_demo: width and height must be even and positive, fps at least 1, the tone "
            "between 1 and 23999 Hz, bursts and their offset not negative\n");
    return false;
  }
  return true;
}

// Prints the engine's events and counts the received media.
class DemoObserver : public KivRTCEngineEventHandler {
 public:
  // Whatever the code, an error ends the call: main tests `ended` both while it waits for the join
  // answer and in its push loop, then goes on to leave and release.
  void OnError(int32_t code) override {
    Print("event: error, code %d (0x%x)", code, code);
    ended = true;
  }
  void OnJoinChannelResult(int32_t code) override {
    Print("event: join result, code %d (0x%x)%s", code, code, code == 0 ? ", joined" : "");
    // The code is stored before the flag. main looks at the code once it sees the flag, so in the
    // other order it could read the initial 0 and take a failed join for a good one.
    join_code = code;
    join_answered = true;
  }
  void OnLeaveChannelResult(int32_t code) override {
    Print("event: leave result, code %d (0x%x)", code, code);
    leave_answered = true;
  }
  void OnRemoteUserOnLineNotify(const char* user_id) override {
    Print("event: remote user %s online", user_id);
  }
  void OnRemoteUserOffLineNotify(const char* user_id) override {
    Print("event: remote user %s offline", user_id);
  }
  void OnPublishChangeNotify(int32_t code, bool published) override {
    Print("event: publish change, code %d, %s", code, published ? "published" : "not published");
  }
  // Counts every block for the figures, but keeps samples for MeasureTone only from 16-bit blocks
  // with data, and of those only the first channel.
  void OnAudioDataReceived(const KivRTCAudioDataInfo* info) override {
    const KivRTCAudioFrameData& frame = *info->frame;
    // The increment returns the old value atomically, so the line is printed for one block only,
    // even if callbacks should overlap.
    if (audio_blocks++ == 0) {
      Print("event: first remote audio, %d Hz, %d channels", frame.sample_rate, frame.channels);
    }
    audio_samples += frame.samples;
    if (frame.bits_per_sample != 16 || frame.channels < 1 || frame.data == nullptr) return;
    const int16_t* pcm = reinterpret_cast<const int16_t*>(frame.data);
    // `samples` is taken as the count over all channels and is capped by what the bytes can hold.
    // With 960 samples, 1920 bytes and 2 channels this gives min(960, 960) / 2 = 480 values for
    // the first channel.
    const int frames = std::min(frame.samples, frame.byte_count / 2) / frame.channels;
    std::lock_guard<std::mutex> lock(heard_mutex_);
    heard_rate_ = frame.sample_rate;
    for (int i = 0; i < frames; ++i) heard_.push_back(pcm[i * frame.channels]);
  }
  // What arrived since the last call (its first channel), and its rate.
  std::vector<int16_t> TakeHeard(int* sample_rate) {
    std::lock_guard<std::mutex> lock(heard_mutex_);
    *sample_rate = heard_rate_;
    // Swapping with an empty vector hands every sample over exactly once and keeps the lock short,
    // since nothing is copied while the audio callback may be waiting.
    std::vector<int16_t> heard;
    heard.swap(heard_);
    return heard;
  }
  // Each decoded picture: its size from its bytes at the pushed aspect, its
  // number and push time from its code, its PSNR against what was pushed.
  void OnVideoDataReceived(const char* user_id, const KivRTCVideoDataInfo* info) override {
    // Counted before the checks below, so the figures also include pictures whose size cannot be
    // worked out.
    if (video_frames++ == 0) Print("event: first remote video from %s, track %d", user_id, info->track);
    video_bytes += info->frame->size;
    int width = 0, height = 0;
    // The size has to be found from the byte count and the aspect: 460800 bytes of I420 are 307200
    // luma pixels, which at 4:3 is 640x480. Testing for a positive size first keeps a negative one
    // from turning into a huge size_t.
    if (info->frame->size <= 0 ||
        !demo::PictureSize(static_cast<size_t>(info->frame->size), aspect, &width, &height))
      return;
    const uint8_t* picture = info->frame->data;
    std::lock_guard<std::mutex> lock(seen_mutex_);
    // Copied because WriteSnapshot needs the picture long after this callback has returned. Bytes,
    // width and height change under one lock, so a reader sees them match.
    last_.assign(picture, picture + info->frame->size);
    last_width_ = width;
    last_height_ = height;
    // `frames` counts every picture of known size, `coded` only those whose code was readable; the
    // sums below cover the coded ones, so averages must divide by `coded`.
    ++seen_.frames;
    demo::Code code;
    if (!demo::ReadCode(picture, width, height, &code)) return;
    // The picture's number in the code tells which pattern to compare with. The pushed size goes
    // along with the received one because the two may differ, and it is this side's own size, so
    // both participants have to push the same.
    const double psnr =
        demo::LumaPsnr(picture, width, height, pushed_width, pushed_height, code, &scratch_);
    ++seen_.coded;
    seen_.psnr_sum += psnr;
    // seen_ starts with a minimum of 0, which would beat any positive PSNR; the first coded
    // picture of a stretch therefore sets the value instead of being compared with it.
    seen_.psnr_min = seen_.coded == 1 ? psnr : std::min(seen_.psnr_min, psnr);
    // The push time travels as the low 16 bits of a millisecond count, and the cast undoes a wrap:
    // pushed at 65530 and seen when the low bits read 10, the difference is 16 ms. This needs
    // delays below 65536 ms and two processes whose MonotonicMs count from the same origin.
    seen_.delay_sum_ms += static_cast<uint16_t>(demo::MonotonicMs() - code.pushed_ms);
  }
  // What was seen since the last call.
  struct Seen {
    int frames = 0;
    int coded = 0;
    double psnr_sum = 0;
    double psnr_min = 0;
    double delay_sum_ms = 0;
    // Filled in by TakeSeen on the copy it returns; in seen_ itself both stay 0.
    int width = 0;
    int height = 0;
  };
  Seen TakeSeen() {
    std::lock_guard<std::mutex> lock(seen_mutex_);
    Seen seen = seen_;
    // The size comes from the last picture and survives the reset below, so a stretch without new
    // pictures still reports the size seen before.
    seen.width = last_width_;
    seen.height = last_height_;
    seen_ = Seen();
    return seen;
  }
  // The last picture seen as PNG at `path`, through ffmpeg; false without one.
  bool WriteSnapshot(const std::string& path) {
    // Held until ffmpeg has finished, so that an arriving picture cannot replace last_ during the
    // write; the video callback waits meanwhile.
    std::lock_guard<std::mutex> lock(seen_mutex_);
    // The path is put between single quotes in a shell command, and a quote inside it would end
    // that argument early, so such a path is refused.
    if (last_.empty() || path.find('\'') != std::string::npos) return false;
    // Raw video has no header, so format and size must be given on the command line; `-i -` reads
    // the picture from the pipe and `-y` replaces an existing file without asking.
    const std::string command = "ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s " +
                                std::to_string(last_width_) + "x" + std::to_string(last_height_) +
                                " -i - -frames:v 1 '" + path + "'";
    FILE* ffmpeg = popen(command.c_str(), "w");
    if (ffmpeg == nullptr) return false;
    const bool written = fwrite(last_.data(), 1, last_.size(), ffmpeg) == last_.size();
    // pclose comes first so that && cannot skip it after a short write: it closes the pipe, waits
    // for ffmpeg and yields its exit status.
    return pclose(ffmpeg) == 0 && written;
  }
  // The size both participants push, and its aspect.
  int pushed_width = 640;
  int pushed_height = 480;
  // main sets the size and aspect before it creates the engine and nothing writes them afterwards;
  // that is why the callbacks may read them without a lock.
  double aspect = 4.0 / 3.0;
  void OnAddVideoWatermarkResult(int32_t track, int32_t code) override {
    Print("event: watermark added, track %d, code %d", track, code);
  }
  void OnClearVideoWatermarkResult(int32_t track, int32_t code) override {
    Print("event: watermark cleared, track %d, code %d", track, code);
  }

  // These are written by callbacks and polled or printed by main without a lock, hence atomics.
  // The flags are never cleared, so one observer serves one join and one leave.
  std::atomic<bool> join_answered{false};
  std::atomic<int32_t> join_code{0};
  std::atomic<bool> leave_answered{false};
  std::atomic<bool> ended{false};
  std::atomic<uint64_t> audio_blocks{0};
  std::atomic<uint64_t> audio_samples{0};
  std::atomic<uint64_t> video_frames{0};
  std::atomic<uint64_t> video_bytes{0};

 private:
  // Guards the samples and their rate. It is separate from seen_mutex_ so that a PSNR computation
  // or a snapshot does not hold up the audio callback; no code here holds both.
  std::mutex heard_mutex_;
  std::vector<int16_t> heard_;
  int heard_rate_ = 0;
  // Guards everything below, scratch_ included, since the video callback uses that as working
  // memory.
  std::mutex seen_mutex_;
  Seen seen_;
  std::vector<uint8_t> last_;
  int last_width_ = 0;
  int last_height_ = 0;
  // Passed to LumaPsnr for each picture; as a member its memory can be reused instead of being
  // allocated per picture.
  std::vector<uint8_t> scratch_;
};

// What a received stretch holds of the other's tone: its 10 ms blocks above
// -50 dBFS sound; their level (dBFS, RMS over them) and frequency (from the
// spans of the rising zero crossings within each run of sounding blocks,
// interpolated; 0 when fewer than two were found).
struct HeardTone {
  // The value for silence: it stays when no block was sounding.
  double level_db = -120;
  double frequency_hz = 0;
  int sounding_blocks = 0;
  int blocks = 0;
};
// Goes once over the whole 10 ms blocks, treating consecutive sounding blocks as one run and
// adding up cycles and samples over the runs. A remainder shorter than a block is not measured.
HeardTone MeasureTone(const std::vector<int16_t>& pcm, int sample_rate) {
  HeardTone tone;
  // Below 100 Hz a block would have no samples and the loop would never advance. A rate of 0 is
  // what TakeHeard returns before any usable audio has come.
  if (pcm.empty() || sample_rate < 100) return tone;
  const size_t block = sample_rate / 100;
  double energy = 0, cycles = 0, span = 0;
  double first = -1, last = -1;
  int crossings = 0;
  // Closes a run: n crossings enclose n - 1 cycles. 300 crossings 48 samples apart give 299 cycles
  // over 14352 samples, at 48 kHz exactly 1000 Hz. Closing at each pause keeps the silent samples
  // out of the span, which would pull the frequency down.
  const auto end_run = [&] {
    if (crossings >= 2 && last > first) {
      cycles += crossings - 1;
      span += last - first;
    }
    first = last = -1;
    crossings = 0;
  };
  for (size_t from = 0; from + block <= pcm.size(); from += block) {
    ++tone.blocks;
    double block_energy = 0;
    for (size_t i = from; i < from + block; ++i) block_energy += static_cast<double>(pcm[i]) * pcm[i];
    // -50 dBFS is a factor of about 0.00316, so a block whose RMS lies below some 104 of 32768
    // counts as a pause and ends the run.
    if (sqrt(block_energy / block) / 32768.0 < pow(10, -50 / 20.0)) {
      end_run();
      continue;
    }
    ++tone.sounding_blocks;
    energy += block_energy;
    // Looking back at pcm[i - 1] also finds a crossing that falls between two blocks; starting at
    // 1 keeps the very first block from reading before the samples.
    for (size_t i = std::max<size_t>(from, 1); i < from + block; ++i) {
      if (pcm[i - 1] < 0 && pcm[i] >= 0) {
        // A straight line between the two samples places the zero: from -300 to 100 it lies
        // 300/400 = 0.75 of a sample after i - 1. The divisor is at least 1, because the first is
        // negative and the second is not.
        const double at = i - 1 + static_cast<double>(-pcm[i - 1]) / (pcm[i] - pcm[i - 1]);
        if (first < 0) first = at;
        last = at;
        ++crossings;
      }
    }
  }
  // The last run is still open when the samples end. A steady tone never meets a quiet block, so
  // without this call its frequency would stay 0.
  end_run();
  if (tone.sounding_blocks > 0) {
    // The mean is over the sounding blocks alone, so the pauses between bursts do not lower the
    // reported level.
    const double rms = sqrt(energy / (tone.sounding_blocks * block)) / 32768.0;
    tone.level_db = rms > 1e-6 ? 20 * log10(rms) : -120;
  }
  if (span > 0) tone.frequency_hz = cycles * sample_rate / span;
  return tone;
}

// 10 ms of the tone at 48 kHz, mono, 16-bit, continuing from `phase`:
// silent outside its bursts. `block` counts the blocks from the start.
constexpr int kToneRate = 48000;
constexpr int kToneSamples = kToneRate / 100;
constexpr double kToneAmplitude = 8000;  // -15.2 dBFS RMS
void FillTone(const Options& options, uint64_t block, double* phase, int16_t* samples) {
  // Signed, so that it can be negative before the first burst: block 10 with an offset of 300
  // gives -200 and stays silent.
  const long ms = static_cast<long>(block * 10) - options.burst_offset_ms;
  // With bursts of 300 ms the period is 600: 250 sounds, 450 is silent, 700 leaves 100 and sounds
  // again. A burst_ms of 0 is tested first, which avoids a modulo by zero and also makes the
  // offset irrelevant.
  const bool sounding =
      options.burst_ms == 0 || (ms >= 0 && ms % (2 * options.burst_ms) < options.burst_ms);
  // The phase advance per sample; 1000 Hz at 48 kHz takes 48 samples for a cycle.
  const double step = 2 * M_PI * options.tone_hz / kToneRate;
  for (int i = 0; i < kToneSamples; ++i) {
    // The phase moves on through silence as well, and is brought back below one turn after each
    // block so that it does not lose precision as it grows.
    samples[i] = sounding ? static_cast<int16_t>(kToneAmplitude * sin(*phase)) : 0;
    *phase += step;
  }
  *phase = fmod(*phase, 2 * M_PI);
}

// Polls every 10 ms and tests the condition before the time, so it is checked once even with 0
// seconds. Nothing is returned: the caller must test the condition again to tell success from a
// timeout.
template <typename Done>
void WaitUntil(Done done, double seconds) {
  const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(seconds));
  while (!done() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

// Returns 2 for a bad command line, 1 without an engine and 0 otherwise, also after a failed join,
// so the outcome of the join has to be read from the output.
int main(int argc, char** argv) {
  Options options;
  bool help = false;
  if (!ParseOptions(argc, argv, &options, &help)) return 2;
  if (help) {
    PrintUsage(Options());
    return 0;
  }

  // Its address goes to the engine, so it has to outlive it; as a local of main it lasts until
  // after Release.
  DemoObserver observer;
  observer.pushed_width = options.width;
  observer.pushed_height = options.height;
  observer.aspect = static_cast<double>(options.width) / options.height;
  Print("creating engine, service directory %s", options.service_dir.c_str());
  KivRTCEngine* engine =
      CreateKivRTCEngineInstance(&observer, options.min_port, options.max_port,
                                 options.log_path.c_str(), options.service_dir.c_str(), false);
  if (engine == nullptr) {
    Print("FAILED: no engine (the core service did not start or gave no port)");
    return 1;
  }
  Print("engine created");

  if (!options.audio_only) engine->SetExternalVideoSource(true, false, 0, 2);
  // Rate and channel count must match what FillTone produces: 48 kHz, mono.
  engine->SetExternalAudioSource(true, kToneRate, 1);
  engine->SetPublishCameraTrack(!options.audio_only);
  engine->SetPublishScreenTrack(false);

  // The pointers here and in `auth` lead into `options`, which lives until main returns and must
  // not be changed while they are in use.
  const char* gslb[] = {options.gslb.c_str()};
  KivRTCAuthInfo auth = {};
  auth.channel_id = options.channel.c_str();
  auth.user_id = options.user.c_str();
  auth.user_name = options.user.c_str();
  auth.app_id = options.app.c_str();
  auth.nonce = options.nonce.c_str();
  auth.token = options.token.c_str();
  auth.gslb_servers = gslb;
  auth.gslb_server_count = 1;
  auth.timestamp = static_cast<int64_t>(time(nullptr));
  KivRTCJoinConfig config = {};
  config.channel_profile = options.channel_profile;
  config.client_role = options.client_role;
  config.audio_only = options.audio_only;
  // Decoded pictures reach the observer (0: the H.264 access units).
  config.video_format = 1;
  Print("joining channel %s as %s (server %s)", options.channel.c_str(), options.user.c_str(),
        options.gslb.c_str());
  const int32_t join_result = engine->JoinChannel(auth, config);
  if (join_result != 0) Print("join refused by the library: %d", join_result);

  // The join answer first: pushes before it are dropped anyway.
  if (join_result == 0) {
    // Watching `ended` too lets an error event cut the wait short instead of running out the join
    // timeout.
    WaitUntil([&] { return observer.join_answered.load() || observer.ended.load(); },
              options.join_timeout_s);
  }
  // Both parts are needed: join_code starts at 0, which on its own would look like a successful
  // join before any answer.
  const bool joined = observer.join_answered && observer.join_code == 0;
  if (observer.join_answered && !joined) {
    Print("JOIN FAILED: code %d (0x%x); shutting down", observer.join_code.load(),
          observer.join_code.load());
  } else if (join_result == 0 && !observer.join_answered) {
    Print("no join result within %.1f s", options.join_timeout_s);
  }

  // Push media until the time is up or the connection is gone.
  std::vector<uint8_t> frame_bytes(options.width * options.height * 3 / 2);
  // Points into frame_bytes, which is redrawn in place for each picture, so that vector must keep
  // its size. At 640x480 it holds 307200 luma bytes and two chroma planes of 76800.
  KivRTCVideoFrame frame = {};
  frame.format = 1;
  frame.data = frame_bytes.data();
  frame.data_length = frame_bytes.size();
  frame.stride_y = options.width;
  frame.stride_u = frame.stride_v = options.width / 2;
  frame.width = options.width;
  frame.height = options.height;
  int16_t tone[kToneSamples];
  // Carried from one FillTone call to the next, so that the blocks join without a jump in the
  // wave.
  double phase = 0;
  uint64_t frames_pushed = 0, frames_refused = 0, blocks_pushed = 0, blocks_refused = 0;
  const auto frame_interval = std::chrono::microseconds(1000000 / options.fps);
  const auto block_interval = std::chrono::milliseconds(10);
  // Counted from here, so the time spent creating the engine and waiting for the join does not
  // shorten the stay.
  const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(options.duration_s));
  Clock::time_point next_frame = Clock::now(), next_block = Clock::now();
  Clock::time_point next_report = Clock::now() + std::chrono::seconds(1);
  // After a failed or unanswered join the body never runs, and control goes straight on to
  // leaving, the summary and the release.
  while (joined && Clock::now() < end && !observer.ended) {
    const Clock::time_point now = Clock::now();
    if (!options.audio_only && now >= next_frame) {
      // Pattern and code are given the same number, from which the receiver can tell what the
      // picture should look like. The code is stamped second, on top of the pattern. A refused
      // picture does not use up its number: the next one takes it again.
      demo::DrawPattern(options.width, options.height, options.width, options.height,
                        static_cast<uint32_t>(frames_pushed), frame_bytes.data());
      demo::StampCode(options.width, static_cast<uint16_t>(frames_pushed),
                      static_cast<uint16_t>(demo::MonotonicMs()), frame_bytes.data());
      frame.timestamp = std::chrono::duration_cast<std::chrono::milliseconds>(now - g_start).count();
      (engine->PushExternalVideoFrame(&frame, 0) == 0 ? frames_pushed : frames_refused)++;
      // Advancing the due time by the interval, not from `now`, keeps the average rate when a turn
      // is late; after a stall the missed pictures follow one per turn until the schedule is
      // caught up.
      next_frame += frame_interval;
    }
    if (now >= next_block) {
      // Refused blocks count here as well, so the burst pattern keeps pace with real time even
      // when the engine turns some away.
      FillTone(options, blocks_pushed + blocks_refused, &phase, tone);
      (engine->PushExternalAudioFrameRawData(tone, sizeof(tone), blocks_pushed) == 0
           ? blocks_pushed
           : blocks_refused)++;
      next_block += block_interval;
    }
    // The figures are totals since the start, whereas the heard and seen lines cover only what
    // arrived since the previous report, because the Take calls empty their stores.
    if (now >= next_report) {
      Print("figures: pushed %llu frames, %llu audio blocks; received %llu audio blocks, "
            "%llu video frames",
            static_cast<unsigned long long>(frames_pushed),
            static_cast<unsigned long long>(blocks_pushed),
            static_cast<unsigned long long>(observer.audio_blocks.load()),
            static_cast<unsigned long long>(observer.video_frames.load()));
      int heard_rate = 0;
      const std::vector<int16_t> heard_pcm = observer.TakeHeard(&heard_rate);
      const HeardTone heard = MeasureTone(heard_pcm, heard_rate);
      Print("heard: %.1f Hz at %.1f dBFS in %d of %d blocks (each pushes at %.1f dBFS)",
            heard.frequency_hz, heard.level_db, heard.sounding_blocks, heard.blocks,
            20 * log10(kToneAmplitude / sqrt(2.0) / 32768.0));
      const DemoObserver::Seen seen = observer.TakeSeen();
      // Guards the divisions. `frames` can be shown as a rate because the reports are about a
      // second apart.
      if (seen.coded > 0) {
        Print("seen: %dx%d, %d fps, PSNR %.1f dB (lowest %.1f), delay %.0f ms", seen.width,
              seen.height, seen.frames, seen.psnr_sum / seen.coded, seen.psnr_min,
              seen.delay_sum_ms / seen.coded);
      } else if (!options.audio_only) {
        Print("seen: %d pictures, none with a readable code", seen.frames);
      }
      next_report += std::chrono::seconds(1);
    }
    // With audio only, next_frame is never advanced and stays in the past; including it would make
    // the sleep return at once and the loop spin. The report needs no place here, as an audio
    // block comes due every 10 ms.
    const Clock::time_point next = options.audio_only ? next_block : std::min(next_frame, next_block);
    // Capped at `end`, so that a late due time cannot stretch the stay.
    std::this_thread::sleep_until(std::min(next, end));
  }

  Print("leaving channel");
  // Also called when the join failed. The answer is awaited only if the request was accepted, and
  // for 2 seconds at most, so a silent server cannot block the exit.
  if (engine->LeaveChannel() == 0) WaitUntil([&] { return observer.leave_answered.load(); }, 2);
  Print("summary: pushed %llu frames (%llu refused), %llu audio blocks (%llu refused); "
        "received %llu audio blocks (%llu samples), %llu video frames (%llu bytes)",
        static_cast<unsigned long long>(frames_pushed),
        static_cast<unsigned long long>(frames_refused),
        static_cast<unsigned long long>(blocks_pushed),
        static_cast<unsigned long long>(blocks_refused),
        static_cast<unsigned long long>(observer.audio_blocks.load()),
        static_cast<unsigned long long>(observer.audio_samples.load()),
        static_cast<unsigned long long>(observer.video_frames.load()),
        static_cast<unsigned long long>(observer.video_bytes.load()));
  if (!options.snapshot.empty()) {
    if (observer.WriteSnapshot(options.snapshot))
      Print("snapshot of the other's video: %s", options.snapshot.c_str());
    else
      Print("no snapshot: no remote picture seen (or ffmpeg missing)");
  }
  Print("releasing engine");
  engine->Release();
  Print("released; done");
  return 0;
}
