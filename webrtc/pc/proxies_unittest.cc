// The proxies the peer connection layer hands out, one table: which thread
// each runs its operations on, inline on the owning thread, results intact
// across threads, and where the inner object dies.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "webrtc/api/mediastreamproxy.h"
#include "webrtc/api/mediastreamtrackproxy.h"
#include "webrtc/api/peerconnectionfactoryproxy.h"
#include "webrtc/api/rtpreceiverinterface.h"
#include "webrtc/api/rtpsenderinterface.h"
#include "webrtc/api/videosourceproxy.h"
#include "webrtc/media/base/videocapturer.h"
#include "webrtc/p2p/client/portallocator.h"
#include "webrtc/pc/audiotrack.h"
#include "webrtc/pc/datachannel.h"
#include "webrtc/pc/dtmfsender.h"
#include "webrtc/pc/mediastream.h"
#include "webrtc/pc/scriptedrtpendpoints.h"
#include "webrtc/pc/videotrack.h"
#include "webrtc/pc/videotracksource.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/rtccertificategenerator.h"
#include "webrtc/rtc_base/thread.h"

namespace webrtc {
namespace {

// Where a traced inner object's operation ran and where it was destroyed.
struct Trace {
  // Holds only the most recent operation's thread, so the test sets it back to null before a new
  // check; otherwise a value left by an earlier call could satisfy it. Atomic because the
  // signalling or worker thread writes it and the test thread reads it.
  std::atomic<rtc::Thread*> ran_on{nullptr};
  // Stays null while the inner object lives, which lets the test check that nothing freed it
  // before the last release.
  std::atomic<rtc::Thread*> destroyed_on{nullptr};
};

// Mixes the tracing into any inner class: the trace pointer comes first and the remaining
// arguments go to the base constructor unchanged. The trace is not owned and must outlive the
// object, because the destructor still writes to it.
template <class Base>
class Traced : public Base {
 public:
  template <typename... Args>
  explicit Traced(Trace* trace, Args&&... args)
      : Base(std::forward<Args>(args)...), trace_(trace) {}

 protected:
  // Records the thread that dropped the last reference, since the destructor runs wherever that
  // release happens.
  ~Traced() override { trace_->destroyed_on = rtc::Thread::Current(); }
  // Each traced override has to call this itself; an operation that is not overridden leaves the
  // trace untouched.
  void Ran() const { trace_->ran_on = rtc::Thread::Current(); }

 private:
  Trace* const trace_;
};

// The fixed text differs from the label "unused" given to the constructor, so the expected result
// can only come from this override.
class TracedStream : public Traced<MediaStream> {
 public:
  using Traced::Traced;
  std::string label() const override {
    Ran();
    return "camera stream";
  }
};

class TracedAudioTrack : public Traced<AudioTrack> {
 public:
  using Traced::Traced;
  std::string id() const override {
    Ran();
    return "microphone";
  }
};

class TracedVideoTrack : public Traced<VideoTrack> {
 public:
  using Traced::Traced;
  std::string id() const override {
    Ran();
    return "camera";
  }
  // Records the thread and drops the sink without calling the base class, so no sink is ever
  // registered and none needs to be fed.
  void AddOrUpdateSink(rtc::VideoSinkInterface<VideoFrame>*, const rtc::VideoSinkWants&) override {
    Ran();
  }
  void RemoveSink(rtc::VideoSinkInterface<VideoFrame>*) override { Ran(); }
};

class TracedVideoSource : public Traced<VideoTrackSource> {
 public:
  using Traced::Traced;
  // Answers true rather than an empty optional, so that a value lost between the threads shows up
  // as a different text in the table.
  std::optional<bool> needs_denoising() const override {
    Ran();
    return true;
  }
  void AddOrUpdateSink(rtc::VideoSinkInterface<VideoFrame>*, const rtc::VideoSinkWants&) override {
    Ran();
  }
  void RemoveSink(rtc::VideoSinkInterface<VideoFrame>*) override { Ran(); }
};

// Returns two strings, which makes the check cover a container and the order of its elements, not
// just a single value.
class TracedSender : public Traced<ScriptedRtpSender> {
 public:
  using Traced::Traced;
  std::vector<std::string> stream_ids() const override {
    Ran();
    return {"camera stream", "screen stream"};
  }
};

class TracedReceiver : public Traced<ScriptedRtpReceiver> {
 public:
  using Traced::Traced;
  std::string id() const override {
    Ran();
    return "remote camera";
  }
};

// Turns the received buffer into text, so the test can tell whether both the bytes and the binary
// flag arrived.
class TracedDataChannel : public Traced<DataChannel> {
 public:
  using Traced::Traced;
  bool Send(const DataBuffer& buffer) override {
    Ran();
    // Uses the buffer's own size instead of looking for a terminator. Six bytes holding \x01 and
    // "hello" with the binary flag set become "\x01hello binary"; without the flag the suffix is
    // missing.
    sent = std::string(reinterpret_cast<const char*>(buffer.data.cdata()), buffer.size()) + (buffer.binary ? " binary" : "");
    return true;
  }
  // Written on the thread that runs Send and read by the caller after Send has returned, so the
  // two accesses do not overlap.
  std::string sent;
};

class TracedDtmfSender : public Traced<DtmfSender> {
 public:
  using Traced::Traced;
  std::string tones() const override {
    Ran();
    return "1,2";
  }
};

// A factory that answers only CreateLocalMediaStream.
class TracedFactory : public Traced<PeerConnectionFactoryInterface> {
 public:
  using Traced::Traced;
  rtc::scoped_refptr<MediaStreamInterface> CreateLocalMediaStream(
      const std::string& label) override {
    // Only the creation is traced; the label is read from the returned stream afterwards.
    Ran();
    return MediaStream::Create(label);
  }

  // From here on the operations are stubs that record no thread and return null or false where
  // they return anything. A table row that relied on one would fail the thread check, because
  // ran_on would stay null.
  void SetOptions(const Options&) override {}
  rtc::scoped_refptr<PeerConnectionInterface> CreatePeerConnection(
      const RTCConfiguration&, std::unique_ptr<cricket::PortAllocator>,
      std::unique_ptr<rtc::RTCCertificateGenerator>, PeerConnectionObserver*) override {
    return nullptr;
  }
  rtc::scoped_refptr<PeerConnectionInterface> CreatePeerConnection(
      const RTCConfiguration&, const MediaConstraintsInterface*,
      std::unique_ptr<cricket::PortAllocator>, std::unique_ptr<rtc::RTCCertificateGenerator>,
      PeerConnectionObserver*) override {
    return nullptr;
  }
  rtc::scoped_refptr<AudioSourceInterface> CreateAudioSource(const cricket::AudioOptions&) override {
    return nullptr;
  }
  rtc::scoped_refptr<AudioSourceInterface> CreateAudioSource(
      const MediaConstraintsInterface*) override {
    return nullptr;
  }
  rtc::scoped_refptr<VideoTrackSourceInterface> CreateVideoSource(
      std::unique_ptr<cricket::VideoCapturer>) override {
    return nullptr;
  }
  rtc::scoped_refptr<VideoTrackSourceInterface> CreateVideoSource(
      std::unique_ptr<cricket::VideoCapturer>, const MediaConstraintsInterface*) override {
    return nullptr;
  }
  rtc::scoped_refptr<VideoTrackSourceInterface> CreateVideoSource(cricket::VideoCapturer*) override {
    return nullptr;
  }
  rtc::scoped_refptr<VideoTrackSourceInterface> CreateVideoSource(
      cricket::VideoCapturer*, const MediaConstraintsInterface*) override {
    return nullptr;
  }
  rtc::scoped_refptr<VideoTrackInterface> CreateVideoTrack(const std::string&,
                                                           VideoTrackSourceInterface*) override {
    return nullptr;
  }
  rtc::scoped_refptr<AudioTrackInterface> CreateAudioTrack(const std::string&,
                                                           AudioSourceInterface*) override {
    return nullptr;
  }
  bool StartAecDump(int, int64_t) override { return false; }
  void StopAecDump() override {}
  void ResetRoutingMode() override {}
  bool StartRtcEventLog(int, int64_t) override { return false; }
  bool StartRtcEventLog(int) override { return false; }
  void StopRtcEventLog() override {}
};

// One proxy over a traced inner object: an operation of the signalling
// thread with its result as text, and for the video proxies a sink
// operation of the worker.
struct MadeProxy {
  // The counted reference that keeps the proxy, and through it the inner object, alive. The
  // functions below capture raw pointers, so they may be called only while this is set.
  rtc::scoped_refptr<rtc::RefCountInterface> proxy;
  // Performs the operation through the proxy on whichever thread calls it, so the same function
  // serves the foreign-thread and the inline check.
  std::function<std::string()> call;
  // Empty for proxies without a worker thread; the test looks at this before it runs the worker
  // checks.
  std::function<void()> sink_call;
};

// One row of the table: the name labels failures, and the expected text is compared with what the
// call returns from either thread.
struct ProxyCase {
  const char* name;
  std::string expected;
  // Builds a fresh proxy and inner object for each run. A row that needs no worker ignores that
  // argument.
  std::function<MadeProxy(rtc::Thread* signaling, rtc::Thread* worker, Trace* trace)> make;
};

// The inner type is deduced from the pointer, so a row names only the proxy type. The temporary
// reference holds the newly made object, which nobody owns yet, until the proxy has taken it over.
template <class Proxy, class Inner>
rtc::scoped_refptr<Proxy> Wrap(rtc::Thread* signaling, Inner* inner) {
  return Proxy::Create(signaling, rtc::scoped_refptr<Inner>(inner));
}

// As above for proxies that split their operations between two threads; the signalling thread
// comes before the worker, and swapping them would still compile.
template <class Proxy, class Inner>
rtc::scoped_refptr<Proxy> WrapWithWorker(rtc::Thread* signaling, rtc::Thread* worker, Inner* inner) {
  return Proxy::Create(signaling, worker, rtc::scoped_refptr<Inner>(inner));
}

// Any video sink; the traced objects do not use it.
class NullSink : public rtc::VideoSinkInterface<VideoFrame> {
 public:
  void OnFrame(const VideoFrame&) override {}
};
// Lives at namespace scope, so its address stays valid on the worker thread for every row.
NullSink null_sink;

// Each row gives the inner object a recognisable answer and converts the proxy's result to text,
// which lets one test body check results of different types. A new proxy is covered by adding a
// row here.
std::vector<ProxyCase> Cases() {
  return {
      {"media stream", "camera stream",
       [](rtc::Thread* s, rtc::Thread*, Trace* t) {
         auto proxy = Wrap<MediaStreamProxyWithInternal<MediaStream>>(
             s, new rtc::RefCountedObject<TracedStream>(t, "unused"));
         return MadeProxy{proxy, [p = proxy.get()] { return p->label(); }, nullptr};
       }},
      {"audio track", "microphone",
       [](rtc::Thread* s, rtc::Thread*, Trace* t) {
         auto proxy = Wrap<AudioTrackProxyWithInternal<AudioTrack>>(
             s, new rtc::RefCountedObject<TracedAudioTrack>(t, "unused", nullptr));
         return MadeProxy{proxy, [p = proxy.get()] { return p->id(); }, nullptr};
       }},
      {"video track", "camera",
       [](rtc::Thread* s, rtc::Thread* w, Trace* t) {
         auto proxy = WrapWithWorker<VideoTrackProxyWithInternal<VideoTrack>>(
             s, w, new rtc::RefCountedObject<TracedVideoTrack>(
                    t, "unused", new rtc::RefCountedObject<VideoTrackSource>(nullptr, false),
                    nullptr));
         VideoTrackInterface* p = proxy.get();
         // The sink is added and then removed, so a row leaves nothing registered behind when its
         // proxy goes away.
         return MadeProxy{proxy, [p] { return p->id(); },
                          [p] {
                            p->AddOrUpdateSink(&null_sink, rtc::VideoSinkWants());
                            p->RemoveSink(&null_sink);
                          }};
       }},
      {"video track source", "denoise",
       [](rtc::Thread* s, rtc::Thread* w, Trace* t) {
         auto proxy = WrapWithWorker<VideoTrackSourceProxyWithInternal<VideoTrackSource>>(
             s, w, new rtc::RefCountedObject<TracedVideoSource>(t, nullptr, false));
         VideoTrackSourceInterface* p = proxy.get();
         // Both a missing value and false become an empty string, so only a true that came through
         // intact gives "denoise".
         return MadeProxy{proxy,
                          [p] { return p->needs_denoising().value_or(false) ? "denoise" : ""; },
                          [p] {
                            p->AddOrUpdateSink(&null_sink, rtc::VideoSinkWants());
                            p->RemoveSink(&null_sink);
                          }};
       }},
      {"RTP sender", "camera stream+screen stream",
       [](rtc::Thread* s, rtc::Thread*, Trace* t) {
         auto proxy = Wrap<RtpSenderProxyWithInternal<ScriptedRtpSender>>(
             s, new rtc::RefCountedObject<TracedSender>(t, cricket::MEDIA_TYPE_VIDEO, nullptr, 0u));
         return MadeProxy{proxy,
                          [p = proxy.get()] {
                            // The size is checked before indexing: two ids give "camera
                            // stream+screen stream", while any other count gives an empty string
                            // and fails the comparison instead of reading out of range.
                            std::vector<std::string> ids = p->stream_ids();
                            return ids.size() == 2 ? ids[0] + "+" + ids[1] : std::string();
                          },
                          nullptr};
       }},
      {"RTP receiver", "remote camera",
       [](rtc::Thread* s, rtc::Thread*, Trace* t) {
         auto proxy = Wrap<RtpReceiverProxyWithInternal<ScriptedRtpReceiver>>(
             s, new rtc::RefCountedObject<TracedReceiver>(
                    t, cricket::MEDIA_TYPE_VIDEO, nullptr,
                    std::vector<std::optional<uint32_t>>{}));
         return MadeProxy{proxy, [p = proxy.get()] { return p->id(); }, nullptr};
       }},
      {"data channel", "\x01hello binary",
       [](rtc::Thread* s, rtc::Thread*, Trace* t) {
         // The raw pointer is kept beside the proxy because the sent text is a member of the
         // traced class and not reachable through the proxy. It is valid as long as the proxy
         // lives.
         auto* inner = new rtc::RefCountedObject<TracedDataChannel>(t, nullptr, cricket::DCT_RTP,
                                                                    "chat");
         auto proxy = Wrap<DataChannelProxyWithInternal<DataChannel>>(s, inner);
         return MadeProxy{proxy,
                          [p = proxy.get(), inner] {
                            const char bytes[] = "\x01hello";
                            // The array has seven bytes with its terminator; passing 6 sends \x01
                            // and the five letters only. The control byte shows that the data is
                            // not treated as printable text.
                            DataBuffer buffer(rtc::CopyOnWriteBuffer(bytes, 6), true);
                            return p->Send(buffer) ? inner->sent : std::string();
                          },
                          nullptr};
       }},
      {"DTMF sender", "1,2",
       [](rtc::Thread* s, rtc::Thread*, Trace* t) {
         auto proxy = Wrap<DtmfSenderProxyWithInternal<DtmfSender>>(
             s, new rtc::RefCountedObject<TracedDtmfSender>(t, nullptr, s, nullptr));
         return MadeProxy{proxy, [p = proxy.get()] { return p->tones(); }, nullptr};
       }},
      {"peer connection factory", "local stream",
       [](rtc::Thread* s, rtc::Thread*, Trace* t) {
         auto proxy = Wrap<PeerConnectionFactoryProxyWithInternal<PeerConnectionFactoryInterface>>(
             s, new rtc::RefCountedObject<TracedFactory>(t));
         // The result is itself a reference-counted object, so this row checks that a pointer made
         // on the signalling thread reaches the caller; a null stream becomes an empty string.
         return MadeProxy{proxy,
                          [p = proxy.get()] {
                            rtc::scoped_refptr<MediaStreamInterface> stream =
                                p->CreateLocalMediaStream("local stream");
                            return stream ? stream->label() : std::string();
                          },
                          nullptr};
       }},
  };
}

// Both threads run before a proxy is made, and the test body runs on a third one, which is
// therefore foreign to either.
class ProxiesTest : public testing::Test {
 protected:
  ProxiesTest() : signaling_(rtc::Thread::Create()), worker_(rtc::Thread::Create()) {
    signaling_->Start();
    worker_->Start();
  }

  std::unique_ptr<rtc::Thread> signaling_;
  std::unique_ptr<rtc::Thread> worker_;
};

TEST_F(ProxiesTest, EveryProxyRunsOnItsOwningThreadsAndFreesItsObjectOnTheSignalingThread) {
  for (const ProxyCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Declared before the proxy, so it is destroyed after it and the inner object's destructor can
    // still write here.
    Trace trace;
    MadeProxy made = c.make(signaling_.get(), worker_.get(), &trace);

    // From a foreign thread: run on the signalling thread, result intact.
    EXPECT_EQ(c.expected, made.call());
    EXPECT_EQ(signaling_.get(), trace.ran_on.load());

    // On the signalling thread: inline, ahead of what is queued there.
    trace.ran_on = nullptr;
    // Invoke waits for the lambda to finish, which makes the captures by reference valid.
    signaling_->Invoke<void>(RTC_FROM_HERE, [&] {
      bool queued_ran = false;
      // This task cannot run while the lambda occupies the thread. It would run only if the proxy
      // call processed the queue instead of calling straight through, and then queued_ran would be
      // true.
      signaling_->PostTask(RTC_FROM_HERE, [&queued_ran] { queued_ran = true; });
      EXPECT_EQ(c.expected, made.call());
      EXPECT_EQ(signaling_.get(), trace.ran_on.load());
      EXPECT_FALSE(queued_ran);
      // A null handler matches every queued message. The task must be dropped here because it
      // refers to queued_ran, which ends with this lambda.
      signaling_->Clear(nullptr);
    });

    if (made.sink_call) {
      // Sink operations go to the worker, from any thread.
      trace.ran_on = nullptr;
      made.sink_call();
      EXPECT_EQ(worker_.get(), trace.ran_on.load());
      trace.ran_on = nullptr;
      // Being on the signalling thread gives no shortcut here: the operation still has to cross
      // over to the worker.
      signaling_->Invoke<void>(RTC_FROM_HERE, [&] { made.sink_call(); });
      EXPECT_EQ(worker_.get(), trace.ran_on.load());
    }

    // The last release, here, frees the inner object over there.
    EXPECT_EQ(nullptr, trace.destroyed_on.load());
    // Replaces the proxy reference and both functions with empty ones. The next line reads the
    // trace at once, so the release must not return before the destruction on the signalling
    // thread has finished.
    made = MadeProxy();
    EXPECT_EQ(signaling_.get(), trace.destroyed_on.load());
  }
}

// Keeps every tone it is told of, so an empty list proves that no notice came.
class RecordingDtmfObserver : public DtmfSenderObserver {
 public:
  void OnTone(const std::string& tone) override { tones.push_back(tone); }
  std::vector<std::string> tones;
};

// The proxy is created around a null inner object, so each call has to be answered without one.
// Registering and unregistering an observer must also get through.
TEST_F(ProxiesTest, DtmfProxyOverNoObjectAnswersFalseEmptyOrZero) {
  rtc::scoped_refptr<DtmfSenderInterface> proxy =
      DtmfSenderProxyWithInternal<DtmfSender>::Create(signaling_.get(), nullptr);
  RecordingDtmfObserver observer;
  proxy->RegisterObserver(&observer);
  EXPECT_FALSE(proxy->CanInsertDtmf());
  // The arguments are ordinary values and still refused; neither 100 nor 50 shows up in the
  // getters below, which give 0.
  EXPECT_FALSE(proxy->InsertDtmf("1234", 100, 50));
  EXPECT_EQ(nullptr, proxy->track());
  EXPECT_EQ("", proxy->tones());
  EXPECT_EQ(0, proxy->duration());
  EXPECT_EQ(0, proxy->inter_tone_gap());
  proxy->UnregisterObserver();
  // Releases the proxy while the observer still exists, so the destruction without an inner object
  // is covered before the final check for tones.
  proxy = nullptr;
  EXPECT_TRUE(observer.tones.empty());
}

}  // namespace
}  // namespace webrtc
