/*
 * Builds a local video source in one pass, then mirrors its capturer's state. Create constructs
 * the object and calls Initialize, which gathers candidate formats, narrows them by the
 * constraints, reads the noise reduction wish, picks one format and starts the capturer through a
 * blocking call to the worker thread. A failure there ends the source instead of returning an
 * error, so callers must look at the state. Later reports come through OnStateChange, which moves
 * to the creating thread before it changes the state.
 */
#include "webrtc/pc/videocapturertracksource.h"

#include <stdlib.h>

#include <algorithm>
#include <limits>
#include <string>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {

namespace {

const char kMinWidth[] = "minWidth";
const char kMaxWidth[] = "maxWidth";
const char kMinHeight[] = "minHeight";
const char kMaxHeight[] = "maxHeight";
const char kMinFrameRate[] = "minFrameRate";
const char kMaxFrameRate[] = "maxFrameRate";
const char kMinAspectRatio[] = "minAspectRatio";
const char kMaxAspectRatio[] = "maxAspectRatio";
const char kNoiseReduction[] = "googNoiseReduction";

const int64_t kNanosPerSecond = 1000000000;
// The format every choice aims at: 640x480 at 30 frames per second.
const int kTargetArea = 640 * 480;
const int64_t kTargetInterval = kNanosPerSecond / 30;

const cricket::VideoFormat kDefaultCameraFormats[] = {
    {1920, 1080, kTargetInterval, cricket::FOURCC_ANY},
    {1280, 720, kTargetInterval, cricket::FOURCC_ANY},
    {960, 720, kTargetInterval, cricket::FOURCC_ANY},
    {640, 360, kTargetInterval, cricket::FOURCC_ANY},
    {640, 480, kTargetInterval, cricket::FOURCC_ANY},
    {320, 240, kTargetInterval, cricket::FOURCC_ANY},
    {320, 180, kTargetInterval, cricket::FOURCC_ANY},
};
const cricket::VideoFormat kDefaultScreencastFormat = {
    640, 480, kTargetInterval, cricket::FOURCC_ANY};

// A value that does not read as a number counts as 0.
int ReadInt(const std::string& value) {
  return atoi(value.c_str());
}

// Truncates: the target interval of 33333333 ns reads back as 30, so it meets a minFrameRate of 30
// but not 31. An interval of 0 reads as 0 and fails a minimum above that.
int FrameRate(int64_t interval) {
  return interval == 0 ? 0 : static_cast<int>(kNanosPerSecond / interval);
}

// Whether |format| satisfies the constraint; may adjust its interval.
bool NewFormatWithConstraints(
    const MediaConstraintsInterface::Constraint& constraint,
    bool mandatory, cricket::VideoFormat* format) {
  const std::string& name = constraint.key;
  const std::string& value = constraint.value;
  if (name == kMinWidth)
    return ReadInt(value) <= format->width;
  if (name == kMaxWidth)
    return ReadInt(value) >= format->width;
  if (name == kMinHeight)
    return ReadInt(value) <= format->height;
  if (name == kMaxHeight)
    return ReadInt(value) >= format->height;
  if (name == kMinFrameRate)
    return ReadInt(value) <= FrameRate(format->interval);
  if (name == kMaxFrameRate) {
    int rate = ReadInt(value);
    // Zero cannot be the divisor below. A mandatory 0 refuses the format; an optional 0 is taken
    // as 1, giving an interval of 1000000000 ns.
    if (rate == 0) {
      if (mandatory)
        return false;
      rate = 1;
    }
    // A faster format is slowed down rather than refused: a limit of 15 turns 33333333 ns into
    // 66666666 ns. A format already slower than the limit keeps its interval.
    if (rate <= FrameRate(format->interval))
      format->interval = kNanosPerSecond / rate;
    return true;
  }
  const double ratio =
      static_cast<double>(format->width) / static_cast<double>(format->height);
  // The slack of 0.0005 lets rounded ratios match: 1280x720 is 1.7778 and still meets a minimum
  // written as 1.778, and 640x480 is 1.3333 and still meets a maximum written as 1.333.
  if (name == kMinAspectRatio)
    return atof(value.c_str()) <= ratio + 0.0005;
  if (name == kMaxAspectRatio)
    return atof(value.c_str()) >= ratio - 0.0005;
  // Says nothing about formats, so each one passes; Initialize reads the value separately.
  if (name == kNoiseReduction)
    return true;
  RTC_LOG(LS_WARNING) << "Found unknown MediaStream constraint. Name:" << name
                      << " Value:" << value;
  return false;
}

void FilterFormatsByConstraint(
    const MediaConstraintsInterface::Constraint& constraint, bool mandatory,
    std::vector<cricket::VideoFormat>* formats) {
  auto it = formats->begin();
  while (it != formats->end()) {
    if (NewFormatWithConstraints(constraint, mandatory, &*it))
      ++it;
    else
      it = formats->erase(it);
  }
}

// The smallest value of every mandatory constraint named |name|, -1 when
// there is none.
int SmallestMandatory(const MediaConstraintsInterface::Constraints& mandatory,
                      const char* name) {
  // Repeated keys are expected: maxWidth 1280 and 800 give 800. An unreadable value counts as 0
  // and so beats a positive one.
  int smallest = std::numeric_limits<int>::max();
  bool found = false;
  for (const auto& constraint : mandatory) {
    if (constraint.key == name) {
      smallest = std::min(smallest, ReadInt(constraint.value));
      found = true;
    }
  }
  return found ? smallest : -1;
}

}  // namespace

std::vector<cricket::VideoFormat> FilterFormatsByConstraints(
    const std::vector<cricket::VideoFormat>& formats,
    const MediaConstraintsInterface* constraints) {
  std::vector<cricket::VideoFormat> candidates = formats;
  // Order matters because maxFrameRate rewrites intervals: on 30 fps formats, maxFrameRate 15
  // before minFrameRate 20 leaves nothing, while the reverse order passes 20 first and then slows
  // to 15.
  for (const auto& constraint : constraints->GetMandatory())
    FilterFormatsByConstraint(constraint, true, &candidates);
  if (candidates.empty())
    return candidates;
  for (const auto& constraint : constraints->GetOptional()) {
    // Each wish is tried on a copy that is kept only if some format survives, so an impossible
    // minWidth of 4000 changes nothing. Later wishes work on what earlier ones left, which gives
    // earlier entries priority.
    std::vector<cricket::VideoFormat> narrowed = candidates;
    FilterFormatsByConstraint(constraint, false, &narrowed);
    if (!narrowed.empty())
      candidates = narrowed;
  }
  return candidates;
}

cricket::VideoFormat BestFormat(
    const std::vector<cricket::VideoFormat>& formats) {
  // Needs a non-empty list; Initialize ends the source before reaching this call with none.
  cricket::VideoFormat best = formats.front();
  int64_t best_area_distance =
      std::abs(kTargetArea - static_cast<int64_t>(best.width) * best.height);
  // Deliberately not the first format's own interval distance: a later
  // format of equal area wins only with an interval nearer than this.
  int64_t best_interval_distance = kTargetInterval;
  // The first format is visited again. At 33333333 ns its distance of 0 replaces the starting
  // value, and no later format of equal area can then win; at 100000000 ns its distance of
  // 66666667 does not.
  for (const cricket::VideoFormat& format : formats) {
    int64_t area_distance = std::abs(
        kTargetArea - static_cast<int64_t>(format.width) * format.height);
    int64_t interval_distance = std::abs(kTargetInterval - format.interval);
    if (area_distance < best_area_distance ||
        (area_distance == best_area_distance &&
         interval_distance < best_interval_distance)) {
      best = format;
      best_area_distance = area_distance;
      best_interval_distance = interval_distance;
    }
  }
  return best;
}

rtc::scoped_refptr<VideoCapturerTrackSource> VideoCapturerTrackSource::Create(
    rtc::Thread* worker_thread, std::unique_ptr<cricket::VideoCapturer> capturer,
    const MediaConstraintsInterface* constraints) {
  rtc::scoped_refptr<VideoCapturerTrackSource> source(
      new rtc::RefCountedObject<VideoCapturerTrackSource>(worker_thread,
                                                          std::move(capturer)));
  source->Initialize(constraints);
  return source;
}

rtc::scoped_refptr<VideoCapturerTrackSource> VideoCapturerTrackSource::Create(
    rtc::Thread* worker_thread,
    std::unique_ptr<cricket::VideoCapturer> capturer) {
  return Create(worker_thread, std::move(capturer), nullptr);
}

// The base gets the raw pointer before the last initialiser moves |capturer| away. The signal is
// connected before Initialize starts the capturer, so reports made during the start are not
// missed.
VideoCapturerTrackSource::VideoCapturerTrackSource(
    rtc::Thread* worker_thread, std::unique_ptr<cricket::VideoCapturer> capturer)
    : VideoTrackSource(capturer.get(), false),
      signaling_thread_(rtc::Thread::Current()),
      worker_thread_(worker_thread),
      invoker_(new rtc::AsyncInvoker()),
      capturer_(std::move(capturer)) {
  capturer_->SignalStateChange.connect(this,
                                       &VideoCapturerTrackSource::OnStateChange);
}

VideoCapturerTrackSource::~VideoCapturerTrackSource() {
  // Comes first so that reports made by Stop do not reach a source being destroyed.
  capturer_->SignalStateChange.disconnect(this);
  // Set only after an accepted start, so a source that ended in Initialize skips Stop. A later
  // failure report does not clear it. Invoke blocks, so the capturer is freed only after Stop
  // returns.
  if (started_) {
    started_ = false;
    worker_thread_->Invoke<void>(RTC_FROM_HERE_WITH_FUNCTION("Stop"),
                                 [this] { capturer_->Stop(); });
  }
  capturer_.reset();
  // Cancels the calls that OnStateChange queued. They hold a bare |this| and must not run once the
  // source is gone.
  invoker_.reset();
}

void VideoCapturerTrackSource::Initialize(
    const MediaConstraintsInterface* constraints) {
  std::vector<cricket::VideoFormat> formats = capturer_->GetSupportedFormats();
  const bool screencast = capturer_->IsScreencast();
  if (formats.empty()) {
    if (screencast) {
      formats.push_back(kDefaultScreencastFormat);
    } else {
      formats.assign(std::begin(kDefaultCameraFormats),
                     std::end(kDefaultCameraFormats));
    }
  }
  if (constraints) {
    const auto& mandatory = constraints->GetMandatory();
    // Without this step a mandatory maxWidth of 400 would reject the 640 wide default. Only the
    // first format is resized, and the filter below still checks it against the constraints.
    if (screencast && !mandatory.empty()) {
      // A screen is captured at the size asked for.
      int width = SmallestMandatory(mandatory, kMaxWidth);
      int height = SmallestMandatory(mandatory, kMaxHeight);
      if (width >= 0)
        formats[0].width = width;
      if (height >= 0)
        formats[0].height = height;
    }
    formats = FilterFormatsByConstraints(formats, constraints);
  }
  if (formats.empty()) {
    RTC_LOG(LS_WARNING) << "Failed to find a suitable video format.";
    SetState(kEnded);
    return;
  }

  size_t mandatory_count = 0;
  bool denoising = false;
  // A false result with a count above 0 means a mandatory entry was present but its value could
  // not be read. With a count of 0 the wish simply stays unset, which differs from false.
  if (FindConstraint(constraints, kNoiseReduction, &denoising,
                     &mandatory_count)) {
    needs_denoising_ = denoising;
  } else if (mandatory_count > 0) {
    RTC_LOG(LS_WARNING) << "Invalid mandatory value for" << kNoiseReduction;
    SetState(kEnded);
    return;
  }

  format_ = BestFormat(formats);
  // The capturer may report running from inside its start, on the worker
  // thread; OnStateChange moves that report here, behind this call.
  bool started = worker_thread_->Invoke<bool>(
      RTC_FROM_HERE_WITH_FUNCTION("Initialize"),
      [this] { return capturer_->BeginCapturing(format_); });
  if (started)
    started_ = true;
  else
    SetState(kEnded);
}

bool VideoCapturerTrackSource::is_screencast() const {
  return capturer_->IsScreencast();
}

bool VideoCapturerTrackSource::GetStats(Stats* stats) {
  return capturer_->GetInputSize(&stats->input_width,
                                     &stats->input_height);
}

void VideoCapturerTrackSource::OnStateChange(cricket::VideoCapturer* capturer,
                                             cricket::CaptureState state) {
  // On another thread the call queues itself and returns; the second pass reaches the switch. A
  // report already on the signalling thread takes effect at once.
  if (!signaling_thread_->IsCurrent()) {
    invoker_->AsyncInvoke<void>(RTC_FROM_HERE_WITH_FUNCTION("OnStateChange"),
                                signaling_thread_, [this, capturer, state] {
                                  OnStateChange(capturer, state);
                                });
    return;
  }
  if (capturer != capturer_.get())
    return;
  switch (state) {
    case cricket::CS_STARTING:
      SetState(kInitializing);
      break;
    case cricket::CS_RUNNING:
      SetState(kLive);
      break;
    default:
      SetState(kEnded);
      break;
  }
}

}  // namespace webrtc
