#include "webrtc/pc/mediastream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/pc/audiotrack.h"
#include "webrtc/pc/localaudiosource.h"
#include "webrtc/pc/mediastreamobserver.h"
#include "webrtc/pc/streamcollection.h"
#include "webrtc/pc/videotrack.h"
#include "webrtc/pc/videotracksource.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/status_store.h"

namespace webrtc {
namespace {

class CountingObserver : public ChangeObserver {
 public:
  void OnChanged() override { ++changes; }
  int changes = 0;
};

// A frame source that records every sink registration: the sink, whether
// it asked for black frames, and the thread.
class RecordingFrameSource : public rtc::VideoSourceInterface<VideoFrame> {
 public:
  struct Call {
    rtc::VideoSinkInterface<VideoFrame>* sink;
    bool black_frames;
    rtc::Thread* thread;
  };
  void AddOrUpdateSink(rtc::VideoSinkInterface<VideoFrame>* sink,
                       const rtc::VideoSinkWants& wants) override {
    calls.push_back({sink, wants.black_frames, rtc::Thread::Current()});
  }
  void RemoveSink(rtc::VideoSinkInterface<VideoFrame>* sink) override {
    removed.push_back(sink);
  }
  std::vector<Call> calls;
  std::vector<rtc::VideoSinkInterface<VideoFrame>*> removed;
};

class NullSink : public rtc::VideoSinkInterface<VideoFrame> {
 public:
  void OnFrame(const VideoFrame&) override {}
};

rtc::scoped_refptr<VideoTrack> MakeVideoTrack(const std::string& id,
                                              VideoTrackSource* source,
                                              rtc::Thread* worker = nullptr) {
  return VideoTrack::Create(id, source, worker);
}

rtc::scoped_refptr<VideoTrackSource> MakeSource(
    rtc::VideoSourceInterface<VideoFrame>* frames) {
  return new rtc::RefCountedObject<VideoTrackSource>(frames, false);
}

TEST(MediaStreamTest, CameraTrackAnswersEveryCameraVariant) {
  RecordingFrameSource frames;
  auto source = MakeSource(&frames);
  struct Case {
    std::vector<std::string> held;
    std::string requested;
    std::string found;  // "" for none
  };
  const Case cases[] = {
      {{"quorix_video_camera"}, "quorix_video_camera_small", "quorix_video_camera"},
      {{"quorix_video_camera"}, "quorix_video_camera_large", "quorix_video_camera"},
      {{"quorix_video_camera"}, "quorix_video_camera_super", "quorix_video_camera"},
      // Behind a variant, the camera track still answers other variants.
      {{"quorix_video_camera_small", "quorix_video_camera"},
       "quorix_video_camera_large", "quorix_video_camera"},
      {{"quorix_video_camera_small", "quorix_video_camera"},
       "quorix_video_camera_small", "quorix_video_camera_small"},
      // A variant is found only by its exact id.
      {{"quorix_video_camera_small"}, "quorix_video_camera", ""},
      {{"quorix_video_camera_small"}, "quorix_video_camera_small",
       "quorix_video_camera_small"},
      {{"quorix_video_screen_share"}, "quorix_video_screen", ""},
  };
  for (const Case& c : cases) {
    auto stream = MediaStream::Create(kQuorixStreamLabel);
    for (const std::string& id : c.held)
      ASSERT_TRUE(stream->AddTrack(MakeVideoTrack(id, source.get()).get()));
    rtc::scoped_refptr<VideoTrackInterface> track =
        stream->FindVideoTrack(c.requested);
    EXPECT_EQ(c.found, track ? track->id() : "") << c.requested;
  }
}

TEST(MediaStreamTest, AddAndRemoveFollowTheCameraRule) {
  RecordingFrameSource frames;
  auto source = MakeSource(&frames);
  auto stream = MediaStream::Create(kQuorixStreamLabel);
  CountingObserver observer;
  stream->RegisterObserver(&observer);

  ASSERT_TRUE(stream->AddTrack(MakeVideoTrack("quorix_video_camera", source.get()).get()));
  EXPECT_EQ(1, observer.changes);
  // Deliberate: the size variants are the camera track here, so an exact
  // match can never stand behind it.
  EXPECT_FALSE(stream->AddTrack(
      MakeVideoTrack("quorix_video_camera_large", source.get()).get()));
  EXPECT_EQ(1, observer.changes);
  EXPECT_TRUE(stream->RemoveTrack(
      MakeVideoTrack("quorix_video_camera_large", source.get()).get()));
  EXPECT_TRUE(stream->GetVideoTracks().empty());
  EXPECT_EQ(2, observer.changes);

  EXPECT_FALSE(stream->RemoveTrack(static_cast<VideoTrackInterface*>(nullptr)));
  EXPECT_FALSE(stream->RemoveTrack(MakeVideoTrack("other", source.get()).get()));
  ASSERT_TRUE(stream->AddTrack(
      MakeVideoTrack("quorix_video_camera_large", source.get()).get()));
  EXPECT_TRUE(stream->AddTrack(MakeVideoTrack("quorix_video_camera", source.get()).get()));
  EXPECT_EQ(2u, stream->GetVideoTracks().size());

  // Audio follows the same lookup, in its own list.
  auto audio = AudioTrack::Create(kQuorixAudioTrackId, nullptr);
  EXPECT_TRUE(stream->AddTrack(audio.get()));
  EXPECT_FALSE(stream->AddTrack(AudioTrack::Create(kQuorixAudioTrackId, nullptr).get()));
  EXPECT_EQ(audio.get(), stream->FindAudioTrack(kQuorixAudioTrackId).get());
  EXPECT_FALSE(stream->FindAudioTrack("quorix_video_camera"));
  stream->UnregisterObserver(&observer);
}

TEST(MediaStreamTest, NotifierTellsEachEntryAndCopesWithChangesDuringTheWalk) {
  auto stream = MediaStream::Create("s");
  CountingObserver twice;
  stream->RegisterObserver(&twice);
  stream->RegisterObserver(&twice);
  stream->UnregisterObserver(&twice);
  // One that unregisters itself while told.
  struct Leaving : ChangeObserver {
    void OnChanged() override {
      ++changes;
      stream->UnregisterObserver(this);
    }
    MediaStreamInterface* stream;
    int changes = 0;
  } leaving;
  leaving.stream = stream.get();
  stream->RegisterObserver(&leaving);

  stream->AddTrack(AudioTrack::Create("a", nullptr).get());
  stream->AddTrack(AudioTrack::Create("b", nullptr).get());
  EXPECT_EQ(2, twice.changes);
  EXPECT_EQ(1, leaving.changes);
  stream->UnregisterObserver(&twice);
}

TEST(MediaStreamTest, ObserverSignalsRemovedBeforeAddedAudioBeforeVideo) {
  RecordingFrameSource frames;
  auto source = MakeSource(&frames);
  auto stream = MediaStream::Create("s");
  auto audio = AudioTrack::Create("a", nullptr);
  stream->AddTrack(audio.get());

  struct Recorder : sigslot::has_slots<> {
    void AudioAdded(AudioTrackInterface* t, MediaStreamInterface*) { events.push_back("+a " + t->id()); }
    void AudioRemoved(AudioTrackInterface* t, MediaStreamInterface*) { events.push_back("-a " + t->id()); }
    void VideoAdded(VideoTrackInterface* t, MediaStreamInterface*) { events.push_back("+v " + t->id()); }
    void VideoRemoved(VideoTrackInterface* t, MediaStreamInterface*) { events.push_back("-v " + t->id()); }
    std::vector<std::string> events;
  } recorder;
  MediaStreamObserver observer(stream.get());
  observer.SignalAudioTrackAdded.connect(&recorder, &Recorder::AudioAdded);
  observer.SignalAudioTrackRemoved.connect(&recorder, &Recorder::AudioRemoved);
  observer.SignalVideoTrackAdded.connect(&recorder, &Recorder::VideoAdded);
  observer.SignalVideoTrackRemoved.connect(&recorder, &Recorder::VideoRemoved);

  // One stream change that removes audio and adds video, seen at once.
  stream->UnregisterObserver(&observer);
  stream->RemoveTrack(audio.get());
  stream->AddTrack(MakeVideoTrack("v", source.get()).get());
  stream->RegisterObserver(&observer);
  observer.OnChanged();
  EXPECT_EQ((std::vector<std::string>{"-a a", "+v v"}), recorder.events);

  // A track replaced by another object of the same id raises nothing; the
  // camera rule does not apply to the comparison.
  recorder.events.clear();
  stream->RemoveTrack(stream->FindVideoTrack("v").get());
  EXPECT_EQ((std::vector<std::string>{"-v v"}), recorder.events);
  recorder.events.clear();
  stream->AddTrack(MakeVideoTrack("quorix_video_camera_small", source.get()).get());
  stream->AddTrack(MakeVideoTrack("quorix_video_camera", source.get()).get());
  EXPECT_EQ((std::vector<std::string>{"+v quorix_video_camera_small",
                                      "+v quorix_video_camera"}),
            recorder.events);
  EXPECT_TRUE(observer.Watches(MediaStream::Create("s").get()));
  EXPECT_FALSE(observer.Watches(MediaStream::Create("t").get()));
}

TEST(StreamCollectionTest, OneStreamPerLabelAndTrackLookupsAcrossStreams) {
  auto collection = StreamCollection::Create();
  auto first = MediaStream::Create("s");
  auto duplicate = MediaStream::Create("s");
  auto second = MediaStream::Create("t");
  auto track = AudioTrack::Create("a", nullptr);
  second->AddTrack(track.get());
  collection->AddStream(first.get());
  collection->AddStream(duplicate.get());
  collection->AddStream(second.get());
  ASSERT_EQ(2u, collection->count());
  EXPECT_EQ(first.get(), collection->at(0));
  EXPECT_EQ(nullptr, collection->at(2));
  EXPECT_EQ(second.get(), collection->find("t"));
  EXPECT_EQ(track.get(), collection->FindAudioTrack("a"));
  EXPECT_EQ(nullptr, collection->FindVideoTrack("a"));

  // Removal goes by label: another object of that label removes it.
  collection->RemoveStream(duplicate.get());
  ASSERT_EQ(1u, collection->count());
  EXPECT_EQ(second.get(), collection->at(0));
  collection->RemoveStream(MediaStream::Create("none").get());
  EXPECT_EQ(1u, collection->count());
}

TEST(AudioTrackTest, FollowsItsSourceAndEndsOnDestruction) {
  // A remote-like source whose state the test sets.
  class ScriptedSource : public Notifier<AudioSourceInterface> {
   public:
    SourceState state() const override { return state_; }
    bool remote() const override { return true; }
    void SetVolume(double) override {}
    void RegisterAudioObserver(AudioObserver*) override {}
    void UnregisterAudioObserver(AudioObserver*) override {}
    void AddSink(AudioTrackSink* sink) override { sinks.push_back(sink); }
    void RemoveSink(AudioTrackSink*) override { sinks.clear(); }
    void Set(SourceState state) {
      state_ = state;
      FireOnChanged();
    }
    std::vector<AudioTrackSink*> sinks;
    SourceState state_ = kEnded;
  };
  rtc::scoped_refptr<ScriptedSource> source(new rtc::RefCountedObject<ScriptedSource>());
  auto track = AudioTrack::Create("a", source.get());
  EXPECT_EQ(MediaStreamTrackInterface::kEnded, track->state());
  CountingObserver observer;
  track->RegisterObserver(&observer);
  source->Set(MediaSourceInterface::kInitializing);
  EXPECT_EQ(MediaStreamTrackInterface::kLive, track->state());
  source->Set(MediaSourceInterface::kLive);
  EXPECT_EQ(1, observer.changes);

  struct Sink : AudioTrackSink {
    void OnData(const void*, int, int, size_t, size_t) override {}
  } sink;
  track->AddSink(&sink);
  EXPECT_EQ(1u, source->sinks.size());
  int level = 7;
  EXPECT_FALSE(track->GetSignalLevel(&level));
  EXPECT_EQ(7, level);
  EXPECT_TRUE(track->set_enabled(false));
  EXPECT_FALSE(track->set_enabled(false));
  EXPECT_EQ(2, observer.changes);

  // Ending on destruction tells the observers once.
  track = nullptr;
  EXPECT_EQ(3, observer.changes);
}

TEST(VideoTrackTest, DisablingReRegistersEverySinkWithBlackFramesOnTheWorker) {
  std::unique_ptr<rtc::Thread> worker = rtc::Thread::Create();
  worker->Start();
  RecordingFrameSource frames;
  auto source = MakeSource(&frames);
  auto track = MakeVideoTrack("v", source.get(), worker.get());
  CountingObserver observer;
  track->RegisterObserver(&observer);
  NullSink first, second;
  track->AddOrUpdateSink(&first, rtc::VideoSinkWants());
  track->AddOrUpdateSink(&second, rtc::VideoSinkWants());
  frames.calls.clear();

  for (int round = 0; round < 2; ++round) {
    StatusStore::Instance()->SetBool(true, StatusStore::kVideoEnable, true);
    EXPECT_EQ(round == 0, track->set_enabled(false));
    ASSERT_EQ(2u, frames.calls.size()) << round;
    EXPECT_EQ(&first, frames.calls[0].sink);
    EXPECT_EQ(&second, frames.calls[1].sink);
    for (const auto& call : frames.calls) {
      EXPECT_TRUE(call.black_frames);
      EXPECT_EQ(worker.get(), call.thread);
    }
    EXPECT_EQ("false", StatusStore::Instance()->GetString(
                           true, StatusStore::kVideoEnable, ""));
    EXPECT_EQ(1, observer.changes) << round;
    frames.calls.clear();
  }

  // A sink added while disabled asks for black frames; enabling lifts it.
  NullSink third;
  track->AddOrUpdateSink(&third, rtc::VideoSinkWants());
  ASSERT_EQ(1u, frames.calls.size());
  EXPECT_TRUE(frames.calls[0].black_frames);
  EXPECT_TRUE(track->set_enabled(true));
  ASSERT_EQ(4u, frames.calls.size());
  EXPECT_FALSE(frames.calls[3].black_frames);
  EXPECT_EQ("true", StatusStore::Instance()->GetString(
                        true, StatusStore::kVideoEnable, ""));
  track->RemoveSink(&first);
  EXPECT_EQ(std::vector<rtc::VideoSinkInterface<VideoFrame>*>{&first},
            frames.removed);

  track->set_content_hint(VideoTrackInterface::ContentHint::kDetailed);
  track->set_content_hint(VideoTrackInterface::ContentHint::kDetailed);
  EXPECT_EQ(3, observer.changes);
  track->UnregisterObserver(&observer);
}

TEST(VideoTrackTest, StartsLiveWhateverItsSourceThenFollowsIt) {
  RecordingFrameSource frames;
  auto source = MakeSource(&frames);
  source->SetState(MediaSourceInterface::kEnded);
  auto track = MakeVideoTrack("v", source.get());
  EXPECT_EQ(MediaStreamTrackInterface::kLive, track->state());
  source->SetState(MediaSourceInterface::kLive);
  EXPECT_EQ(MediaStreamTrackInterface::kLive, track->state());
  source->SetState(MediaSourceInterface::kEnded);
  EXPECT_EQ(MediaStreamTrackInterface::kEnded, track->state());
  // A gone frame source swallows sink calls.
  source->OnSourceDestroyed();
  NullSink sink;
  track->AddOrUpdateSink(&sink, rtc::VideoSinkWants());
  EXPECT_TRUE(frames.calls.empty());
}

// Waits until the tasks posted to |thread| so far have run. A blocking call
// is no barrier: it may run before them, leaving them to run on objects the
// test has freed.
bool AwaitPostedTasks(rtc::Thread* thread) {
  rtc::Event ran(false, false);
  thread->PostTask(RTC_FROM_HERE, [&ran] { ran.Set(); });
  return ran.Wait(30000);
}

TEST(VideoTrackTest, SinkCallsFromTheWorkerAndEnablingDoNotOverlap) {
  std::unique_ptr<rtc::Thread> worker = rtc::Thread::Create();
  worker->Start();
  // Unlocked: every call must reach it from the worker thread alone.
  RecordingFrameSource frames;
  auto source = MakeSource(&frames);
  auto track = MakeVideoTrack("v", source.get(), worker.get());
  NullSink sink;
  const int kRounds = 200;
  for (int i = 0; i < kRounds; ++i) {
    // As the track proxy does: sink calls posted to the worker.
    worker->PostTask(RTC_FROM_HERE, [&track, &sink] {
      track->AddOrUpdateSink(&sink, rtc::VideoSinkWants());
    });
    track->set_enabled(i % 2 == 0);
  }
  track->set_enabled(false);
  ASSERT_TRUE(AwaitPostedTasks(worker.get()));
  ASSERT_FALSE(frames.calls.empty());
  // Whatever the interleaving, the source's last word matches the track.
  EXPECT_TRUE(frames.calls.back().black_frames);
  for (const auto& call : frames.calls)
    EXPECT_EQ(worker.get(), call.thread);
}

TEST(VideoTrackSourceTest, NoSinkCallReachesTheFrameSourceOnceItIsGone) {
  std::unique_ptr<rtc::Thread> worker = rtc::Thread::Create();
  worker->Start();
  RecordingFrameSource frames;
  auto source = MakeSource(&frames);
  NullSink sink;
  for (int i = 0; i < 200; ++i) {
    worker->PostTask(RTC_FROM_HERE, [&source, &sink] {
      source->AddOrUpdateSink(&sink, rtc::VideoSinkWants());
    });
  }
  source->OnSourceDestroyed();
  const size_t seen = frames.calls.size();
  ASSERT_TRUE(AwaitPostedTasks(worker.get()));
  EXPECT_EQ(seen, frames.calls.size());
}

}  // namespace
}  // namespace webrtc
