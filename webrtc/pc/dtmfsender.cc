/*
 * Plays a string of DTMF tones one at a time by posting messages to the signaling thread.
 * InsertDtmf stores the string and posts the first message; each message plays or pauses for one
 * character, tells the observer, removes it and posts the next with a delay. The chain ends when
 * no accepted character is left, when the provider refuses a tone or when it is destroyed.
 */
#include "webrtc/pc/dtmfsender.h"

#include <string.h>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {

namespace {

enum { MSG_DO_INSERT_DTMF = 0 };

// The accepted characters; a tone's telephone event (RFC 4733) is its
// position in kToneEvents minus one, and "," is a pause.
const char kValidTones[] = ",0123456789*#ABCDabcd";
const char kToneEvents[] = ",0123456789*#ABCD";

const int kMinDurationMs = 40;
const int kMaxDurationMs = 6000;
const int kMinInterToneGapMs = 50;
// Replaces duration plus gap for a comma, so the caller's timing does not change a pause.
const int kCommaDelayMs = 2000;

// Takes a character from kValidTones other than the comma. '5' is at position 6 and gives 5, '*'
// gives 10, and 'd' is raised to 'D' and gives 15.
int EventCode(char tone) {
  char upper = (tone >= 'a' && tone <= 'd') ? tone - 'a' + 'A' : tone;
  return static_cast<int>(strchr(kToneEvents, upper) - kToneEvents) - 1;
}

}  // namespace

rtc::scoped_refptr<DtmfSender> DtmfSender::Create(
    AudioTrackInterface* track, rtc::Thread* signaling_thread,
    DtmfProvider* provider) {
  // The other methods, the destructor included, use the thread without testing it.
  if (!signaling_thread)
    return nullptr;
  return new rtc::RefCountedObject<DtmfSender>(track, signaling_thread,
                                               provider);
}

DtmfSender::DtmfSender(AudioTrackInterface* track,
                       rtc::Thread* signaling_thread, DtmfProvider* provider)
    : track_(track),
      signaling_thread_(signaling_thread),
      provider_(provider),
      duration_(100),
      inter_tone_gap_(50) {
  if (provider_)
    provider_->DestroyedSignal()->connect(this,
                                          &DtmfSender::OnProviderDestroyed);
}

DtmfSender::~DtmfSender() {
  // Pending messages point at this object, so they must be gone before it is.
  signaling_thread_->Clear(this);
}

void DtmfSender::RegisterObserver(DtmfSenderObserver* observer) {
  observer_ = observer;
}

void DtmfSender::UnregisterObserver() {
  observer_ = nullptr;
}

bool DtmfSender::CanInsertDtmf() {
  return provider_ && provider_->CanInsertDtmf();
}

bool DtmfSender::InsertDtmf(const std::string& tones, int duration,
                            int inter_tone_gap) {
  // Both limits are inclusive: 40 and 6000 ms pass. A refused call returns before touching the
  // stored string, so tones already queued play on.
  if (duration > kMaxDurationMs || duration < kMinDurationMs ||
      inter_tone_gap < kMinInterToneGapMs) {
    RTC_LOG(LS_ERROR) << "InsertDtmf is called with invalid duration or tones "
                      << "gap. The duration cannot be more than "
                      << kMaxDurationMs << "ms or less than " << kMinDurationMs
                      << "ms. The gap between tones must be at least "
                      << kMinInterToneGapMs << "ms.";
    return false;
  }
  if (!CanInsertDtmf()) {
    RTC_LOG(LS_ERROR)
        << "InsertDtmf is called on DtmfSender that can't send DTMF.";
    return false;
  }
  tones_ = tones;
  duration_ = duration;
  inter_tone_gap_ = inter_tone_gap;
  // A new string starts at once, dropping what the old one had left.
  signaling_thread_->Clear(this, MSG_DO_INSERT_DTMF);
  signaling_thread_->Post(RTC_FROM_HERE_WITH_FUNCTION("InsertDtmf"), this,
                          MSG_DO_INSERT_DTMF);
  return true;
}

void DtmfSender::OnMessage(rtc::Message* message) {
  if (message->message_id == MSG_DO_INSERT_DTMF)
    DoInsertDtmf();
}

void DtmfSender::DoInsertDtmf() {
  // Characters that are not accepted are skipped: for "x1" first is 1, and the erase below removes
  // both.
  size_t first = tones_.find_first_of(kValidTones);
  if (first == std::string::npos) {
    tones_.clear();
    if (observer_)
      observer_->OnTone("");
    return;
  }
  const char tone = tones_[first];
  int delay_ms;
  if (tone == ',') {
    delay_ms = kCommaDelayMs;
  } else {
    if (!provider_) {
      RTC_LOG(LS_ERROR) << "The DtmfProvider has been destroyed.";
      return;
    }
    if (!provider_->InsertDtmf(EventCode(tone), duration_)) {
      RTC_LOG(LS_ERROR) << "The DtmfProvider can no longer send DTMF.";
      return;
    }
    // The delay runs from the start of the tone, so it covers the tone and the gap. With 100 and
    // 50, "1,2" starts its characters at 0, 150 and 2150 ms.
    delay_ms = inter_tone_gap_ + duration_;
  }
  if (observer_)
    observer_->OnTone(std::string(1, tone));
  tones_.erase(0, first + 1);
  signaling_thread_->PostDelayed(RTC_FROM_HERE_WITH_FUNCTION("DoInsertDtmf"),
                                 delay_ms, this, MSG_DO_INSERT_DTMF);
}

void DtmfSender::OnProviderDestroyed() {
  RTC_LOG(LS_INFO) << "The Dtmf provider is deleted. Clear the sending queue.";
  // Stops the chain; with the pointer null, CanInsertDtmf is false and later InsertDtmf calls are
  // refused.
  signaling_thread_->Clear(this);
  provider_ = nullptr;
}

}  // namespace webrtc
