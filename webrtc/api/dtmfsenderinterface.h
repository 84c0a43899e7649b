#ifndef WEBRTC_API_DTMFSENDERINTERFACE_H_
#define WEBRTC_API_DTMFSENDERINTERFACE_H_

#include <string>

#include "webrtc/api/mediastreaminterface.h"

namespace webrtc {

// Told which tone is playing.
class DtmfSenderObserver {
 public:
  // The one-character tone now playing ("," for a pause), or "" once the
  // queue has run out.
  virtual void OnTone(const std::string& tone) = 0;

 protected:
  virtual ~DtmfSenderObserver() = default;
};

// Plays DTMF tones on an audio sender's stream, one at a time.
class DtmfSenderInterface : public rtc::RefCountInterface {
 public:
  // One observer at a time; a new one replaces the old.
  virtual void RegisterObserver(DtmfSenderObserver* observer) = 0;
  virtual void UnregisterObserver() = 0;
  virtual bool CanInsertDtmf() = 0;
  // Replaces the queued tones; true when the tones were queued.
  virtual bool InsertDtmf(const std::string& tones, int duration,
                          int inter_tone_gap) = 0;
  // Not a new reference.
  virtual const AudioTrackInterface* track() const = 0;
  // The tones not yet played.
  virtual std::string tones() const = 0;
  virtual int duration() const = 0;
  virtual int inter_tone_gap() const = 0;

 protected:
  ~DtmfSenderInterface() override = default;
};

}  // namespace webrtc

#endif  // WEBRTC_API_DTMFSENDERINTERFACE_H_
