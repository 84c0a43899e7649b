/*
 * Builds reference-counted audio sources whose options are filled in once, at creation, from
 * constraints or from a ready option set.
 */
#include "webrtc/pc/localaudiosource.h"

#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {

rtc::scoped_refptr<LocalAudioSource> LocalAudioSource::Create(
    const MediaConstraintsInterface* constraints) {
  rtc::scoped_refptr<LocalAudioSource> source(
      new rtc::RefCountedObject<LocalAudioSource>());
  // options_ has no setter, so the factories write it here, before a caller holds the source.
  CopyConstraintsIntoAudioOptions(constraints, &source->options_);
  return source;
}

rtc::scoped_refptr<LocalAudioSource> LocalAudioSource::Create(
    const cricket::AudioOptions* options) {
  rtc::scoped_refptr<LocalAudioSource> source(
      new rtc::RefCountedObject<LocalAudioSource>());
  if (options)
    source->options_ = *options;
  return source;
}

}  // namespace webrtc
