/*
 * Wraps a real peer connection factory and keeps a list of what it built, so a test can look up a
 * connection's port allocator later. Both CreatePeerConnection overloads end in the one with
 * constraints, which supplies an allocator if needed, delegates, and records the result.
 * AllocatorFlags reads that list through made() and then hops to the network thread. The list is
 * guarded by a mutex; the remaining methods hand their arguments to the real factory and return
 * its answer.
 */
#include "test/scripted_media/recording_peer_connection_factory.h"

#include "webrtc/rtc_base/rtccertificategenerator.h"
#include "webrtc/rtc_base/thread.h"

namespace kiv_test {

// Holds a reference to the real factory but only a raw pointer to the network thread, which must
// outlive this object. The network manager and socket factory built here are shared by the default
// allocators, which point at them without owning them, so this object must outlive those
// allocators too.
RecordingPeerConnectionFactory::RecordingPeerConnectionFactory(
    rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> real,
    rtc::Thread* network_thread,
    const rtc::IPAddress& route_probe)
    : real_(std::move(real)),
      network_thread_(network_thread),
      network_manager_(std::make_unique<rtc::BasicNetworkManager>()),
      socket_factory_(std::make_unique<rtc::BasicPacketSocketFactory>(network_thread)) {
  // Only the first probe address is given; the second stays an empty address.
  network_manager_->set_default_route_probe_addresses(route_probe, rtc::IPAddress());
}

RecordingPeerConnectionFactory::~RecordingPeerConnectionFactory() = default;

// Returns a copy, so the lock is released before the caller uses the entries.
std::vector<RecordingPeerConnectionFactory::Made> RecordingPeerConnectionFactory::made() const {
  rtc::MutexLock lock(&mutex_);
  return made_;
}

// Entries are never removed, so an index stays valid: with two connections made, 0 and 1 name them
// and 2 gives 0. A result of 0 can also mean an allocator with no flags set.
uint32_t RecordingPeerConnectionFactory::AllocatorFlags(size_t index) const {
  std::vector<Made> made_now = made();
  if (index >= made_now.size())
    return 0;
  cricket::PortAllocator* allocator = made_now[index].allocator;
  // Invoke blocks until the network thread has run the lambda. The mutex is no longer held here,
  // so that thread may take it meanwhile.
  return network_thread_->Invoke<uint32_t>(RTC_FROM_HERE,
                                           [allocator] { return allocator->flags(); });
}

void RecordingPeerConnectionFactory::SetOptions(const Options& options) {
  real_->SetOptions(options);
}

rtc::scoped_refptr<webrtc::PeerConnectionInterface>
RecordingPeerConnectionFactory::CreatePeerConnection(
    const webrtc::RTCConfiguration& configuration,
    std::unique_ptr<cricket::PortAllocator> allocator,
    std::unique_ptr<rtc::RTCCertificateGenerator> cert_generator,
    webrtc::PeerConnectionObserver* observer) {
  // Null constraints select the other overload, so these connections are recorded as well.
  return CreatePeerConnection(configuration, nullptr, std::move(allocator),
                              std::move(cert_generator), observer);
}

rtc::scoped_refptr<webrtc::PeerConnectionInterface>
RecordingPeerConnectionFactory::CreatePeerConnection(
    const webrtc::RTCConfiguration& configuration,
    const webrtc::MediaConstraintsInterface* constraints,
    std::unique_ptr<cricket::PortAllocator> allocator,
    std::unique_ptr<rtc::RTCCertificateGenerator> cert_generator,
    webrtc::PeerConnectionObserver* observer) {
  if (!allocator) {
    allocator = std::make_unique<cricket::BasicPortAllocator>(network_manager_.get(),
                                                              socket_factory_.get());
  }
  // Taken before the move below, which leaves the unique_ptr empty.
  cricket::PortAllocator* kept = allocator.get();
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> pc = real_->CreatePeerConnection(
      configuration, constraints, std::move(allocator), std::move(cert_generator), observer);
  // A failed creation is not listed, since its allocator may already be gone.
  if (pc) {
    rtc::MutexLock lock(&mutex_);
    // Stores a plain pointer without adding a reference, so the list does not keep the connection
    // alive.
    made_.push_back({pc.get(), kept});
  }
  return pc;
}

rtc::scoped_refptr<webrtc::MediaStreamInterface>
RecordingPeerConnectionFactory::CreateLocalMediaStream(const std::string& label) {
  return real_->CreateLocalMediaStream(label);
}

rtc::scoped_refptr<webrtc::AudioSourceInterface> RecordingPeerConnectionFactory::CreateAudioSource(
    const cricket::AudioOptions& options) {
  return real_->CreateAudioSource(options);
}

rtc::scoped_refptr<webrtc::AudioSourceInterface> RecordingPeerConnectionFactory::CreateAudioSource(
    const webrtc::MediaConstraintsInterface* constraints) {
  return real_->CreateAudioSource(constraints);
}

rtc::scoped_refptr<webrtc::VideoTrackSourceInterface>
RecordingPeerConnectionFactory::CreateVideoSource(std::unique_ptr<cricket::VideoCapturer> capturer) {
  // Ownership of the capturer passes on to the real factory.
  return real_->CreateVideoSource(std::move(capturer));
}

rtc::scoped_refptr<webrtc::VideoTrackSourceInterface>
RecordingPeerConnectionFactory::CreateVideoSource(
    std::unique_ptr<cricket::VideoCapturer> capturer,
    const webrtc::MediaConstraintsInterface* constraints) {
  return real_->CreateVideoSource(std::move(capturer), constraints);
}

rtc::scoped_refptr<webrtc::VideoTrackSourceInterface>
RecordingPeerConnectionFactory::CreateVideoSource(cricket::VideoCapturer* capturer) {
  return real_->CreateVideoSource(capturer);
}

rtc::scoped_refptr<webrtc::VideoTrackSourceInterface>
RecordingPeerConnectionFactory::CreateVideoSource(
    cricket::VideoCapturer* capturer, const webrtc::MediaConstraintsInterface* constraints) {
  return real_->CreateVideoSource(capturer, constraints);
}

rtc::scoped_refptr<webrtc::VideoTrackInterface> RecordingPeerConnectionFactory::CreateVideoTrack(
    const std::string& id, webrtc::VideoTrackSourceInterface* source) {
  return real_->CreateVideoTrack(id, source);
}

rtc::scoped_refptr<webrtc::AudioTrackInterface> RecordingPeerConnectionFactory::CreateAudioTrack(
    const std::string& id, webrtc::AudioSourceInterface* source) {
  return real_->CreateAudioTrack(id, source);
}

bool RecordingPeerConnectionFactory::StartAecDump(int file_descriptor, int64_t max_size_bytes) {
  return real_->StartAecDump(file_descriptor, max_size_bytes);
}

void RecordingPeerConnectionFactory::StopAecDump() { real_->StopAecDump(); }

void RecordingPeerConnectionFactory::ResetRoutingMode() { real_->ResetRoutingMode(); }

bool RecordingPeerConnectionFactory::StartRtcEventLog(int file_descriptor,
                                                      int64_t max_size_bytes) {
  return real_->StartRtcEventLog(file_descriptor, max_size_bytes);
}

bool RecordingPeerConnectionFactory::StartRtcEventLog(int file_descriptor) {
  // Sets no size limit here; that is left to the real factory's own overload.
  return real_->StartRtcEventLog(file_descriptor);
}

void RecordingPeerConnectionFactory::StopRtcEventLog() { real_->StopRtcEventLog(); }

}  // namespace kiv_test
