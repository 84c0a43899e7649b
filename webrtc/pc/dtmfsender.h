#ifndef WEBRTC_PC_DTMFSENDER_H_
#define WEBRTC_PC_DTMFSENDER_H_

#include <string>

#include "webrtc/api/dtmfsenderinterface.h"
#include "webrtc/api/proxy.h"
#include "webrtc/rtc_base/messagehandler.h"
#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/thread.h"

namespace webrtc {

// What sends the telephone events of a DTMF sender: the audio sender.
class DtmfProvider {
 public:
  virtual bool CanInsertDtmf() = 0;
  virtual bool InsertDtmf(int code, int duration) = 0;
  // Emitted when the provider is destroyed.
  virtual sigslot::signal0<>* DestroyedSignal() = 0;

 protected:
  virtual ~DtmfProvider() = default;
};

// Validates, queues and paces DTMF tones on the signalling thread: one tone
// of |duration| ms, then |inter_tone_gap| ms of silence; a comma pauses for
// 2000 ms. Each tone (or comma) is reported to the observer as it starts,
// and "" once the queue has run out.
class DtmfSender : public DtmfSenderInterface,
                   public sigslot::has_slots<>,
                   public rtc::MessageHandler {
 public:
  // Null without a signalling thread; a missing track or provider is
  // accepted.
  static rtc::scoped_refptr<DtmfSender> Create(AudioTrackInterface* track,
                                               rtc::Thread* signaling_thread,
                                               DtmfProvider* provider);

  void RegisterObserver(DtmfSenderObserver* observer) override;
  void UnregisterObserver() override;
  bool CanInsertDtmf() override;
  bool InsertDtmf(const std::string& tones, int duration,
                  int inter_tone_gap) override;
  const AudioTrackInterface* track() const override { return track_.get(); }
  std::string tones() const override { return tones_; }
  int duration() const override { return duration_; }
  int inter_tone_gap() const override { return inter_tone_gap_; }

 protected:
  DtmfSender(AudioTrackInterface* track, rtc::Thread* signaling_thread,
             DtmfProvider* provider);
  ~DtmfSender() override;

 private:
  void OnMessage(rtc::Message* message) override;
  // Plays the next tone and posts the step after it.
  void DoInsertDtmf();
  void OnProviderDestroyed();

  const rtc::scoped_refptr<AudioTrackInterface> track_;
  DtmfSenderObserver* observer_ = nullptr;
  rtc::Thread* const signaling_thread_;
  DtmfProvider* provider_;
  std::string tones_;
  int duration_;
  int inter_tone_gap_;
};

// DtmfSenderProxyWithInternal<Internal>: every operation on the signalling
// thread. The audio sender makes it even when the DTMF sender could not be
// made; over no object it answers false, empty or 0.
BEGIN_PROXY_MAP(DtmfSender)
PROXY_NULLABLE_METHOD1(void, RegisterObserver, DtmfSenderObserver*)
PROXY_NULLABLE_METHOD0(void, UnregisterObserver)
PROXY_NULLABLE_METHOD0(bool, CanInsertDtmf)
PROXY_NULLABLE_METHOD3(bool, InsertDtmf, const std::string&, int, int)
PROXY_NULLABLE_CONSTMETHOD0(const AudioTrackInterface*, track)
PROXY_NULLABLE_CONSTMETHOD0(std::string, tones)
PROXY_NULLABLE_CONSTMETHOD0(int, duration)
PROXY_NULLABLE_CONSTMETHOD0(int, inter_tone_gap)
END_PROXY_MAP()

}  // namespace webrtc

#endif  // WEBRTC_PC_DTMFSENDER_H_
