#ifndef WEBRTC_PC_CHANNELTESTUTIL_H_
#define WEBRTC_PC_CHANNELTESTUTIL_H_

#include <memory>
#include <string>
#include <vector>

#include "webrtc/media/base/fakemediachannel.h"
#include "webrtc/p2p/base/fakedtlstransport.h"
#include "webrtc/pc/mediacontentdescription.h"
#include "webrtc/pc/srtptestutil.h"
#include "webrtc/rtc_base/base64.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/srtpcryptosuite.h"
#include "webrtc/rtc_base/thread.h"

namespace cricket {

// The three threads of the channels under test.
struct ChannelThreads {
  ChannelThreads()
      : worker(rtc::Thread::Create()),
        network(rtc::Thread::Create()),
        signaling(rtc::Thread::Create()) {
    worker->SetName("worker", nullptr);
    network->SetName("network", nullptr);
    signaling->SetName("signaling", nullptr);
    worker->Start();
    network->Start();
    signaling->Start();
  }

  // Returns once everything posted to |thread| so far has run.
  static void Flush(rtc::Thread* thread) {
    rtc::Event done(false, false);
    thread->PostTask(RTC_FROM_HERE, [&done] { done.Set(); });
    done.Wait(10000);
  }
  // Network, then worker, then signalling: what each posts on runs too.
  void FlushAll() {
    Flush(network.get());
    Flush(worker.get());
    Flush(network.get());
    Flush(worker.get());
    Flush(signaling.get());
  }

  std::unique_ptr<rtc::Thread> worker;
  std::unique_ptr<rtc::Thread> network;
  std::unique_ptr<rtc::Thread> signaling;
};

// Builds a channel of type |Channel| with a scripted media channel of type
// |Media| over one transport with mux and no SRTP required.
template <class Channel, class Media>
class MediaChannelFixture {
 public:
  MediaChannelFixture() {
    threads_.worker->Invoke<void>(RTC_FROM_HERE, [&] {
      auto media = std::make_unique<Media>();
      media_ = media.get();
      channel_ = std::make_unique<Channel>(
          threads_.worker.get(), threads_.network.get(),
          threads_.signaling.get(), std::move(media), "mid", true, false);
      channel_->Init_w(&rtp_, nullptr, &rtp_, nullptr);
    });
  }
  ~MediaChannelFixture() {
    threads_.FlushAll();
    threads_.worker->Invoke<void>(RTC_FROM_HERE, [&] { channel_.reset(); });
  }

  ChannelThreads threads_;
  FakeDtlsTransport rtp_{"mid", 1};
  Media* media_ = nullptr;
  std::unique_ptr<Channel> channel_;
};

// A crypto line of |suite| keyed from |seed|.
inline CryptoParams TestCrypto(int tag, uint8_t seed,
                               int suite = rtc::kSrtpAes128CmSha1_80) {
  std::vector<uint8_t> key = TestKey(suite, seed);
  std::string base64;
  rtc::Base64::EncodeFromArray(key.data(), key.size(), &base64);
  CryptoParams crypto;
  crypto.tag = tag;
  crypto.cipher_suite = rtc::SrtpCryptoSuiteToName(suite);
  crypto.key_params = "inline:" + base64;
  return crypto;
}

inline StreamParams TestStream(const std::string& id, uint32_t ssrc) {
  StreamParams stream;
  stream.id = id;
  stream.cname = "cname";
  if (ssrc != 0)
    stream.ssrcs.push_back(ssrc);
  return stream;
}

// An audio content with one codec, mux on and the given crypto and streams.
inline std::unique_ptr<AudioContentDescription> TestAudioContent(
    const std::vector<CryptoParams>& cryptos,
    const std::vector<StreamParams>& streams) {
  auto content = std::make_unique<AudioContentDescription>();
  content->AddCodec(AudioCodec(111, "opus", 48000, 0, 2));
  content->set_rtcp_mux(true);
  content->set_cryptos(cryptos);
  for (const StreamParams& stream : streams)
    content->AddStream(stream);
  return content;
}

inline rtc::CopyOnWriteBuffer RtpBuffer(uint16_t sequence_number,
                                        uint32_t ssrc, int payload_length) {
  TestPacket packet = MakeRtpPacket(sequence_number, ssrc, payload_length);
  return rtc::CopyOnWriteBuffer(packet.data(), packet.length);
}

inline rtc::CopyOnWriteBuffer RtcpBuffer(uint32_t ssrc, size_t length = 28) {
  TestPacket packet = MakeRtcpPacket(ssrc);
  rtc::CopyOnWriteBuffer buffer(packet.data(), packet.length);
  buffer.SetSize(length);
  return buffer;
}

}  // namespace cricket

#endif  // WEBRTC_PC_CHANNELTESTUTIL_H_
