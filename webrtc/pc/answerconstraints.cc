/*
 * Turns the constraints of an answer request into session options, one lookup per known key.
 * Meanwhile mandatory_understood counts the mandatory entries those lookups recognise, and
 * comparing it with the size of the mandatory list gives the result.
 */
#include "webrtc/pc/answerconstraints.h"

namespace webrtc {

bool ParseAnswerConstraints(const MediaConstraintsInterface* constraints,
                            cricket::MediaSessionOptions* options) {
  size_t mandatory_understood = 0;
  bool value = false;
  // An absent or unreadable receive constraint means receive.
  options->receive_audio =
      !FindConstraint(constraints, MediaConstraintsInterface::kOfferToReceiveAudio, &value,
                      &mandatory_understood) ||
      value;
  options->receive_video =
      !FindConstraint(constraints, MediaConstraintsInterface::kOfferToReceiveVideo, &value,
                      &mandatory_understood) ||
      value;
  // Written only when a readable constraint is found; otherwise the caller's value stays, unlike
  // the other three options.
  if (FindConstraint(constraints, MediaConstraintsInterface::kVoiceActivityDetection, &value,
                     &mandatory_understood)) {
    options->voice_activity_detection = value;
  }
  options->bundle = !FindConstraint(constraints, MediaConstraintsInterface::kUseRtpMux, &value,
                                    &mandatory_understood) ||
                    value;
  // Counted only: an answer's ICE restart follows the offer's request.
  FindConstraint(constraints, MediaConstraintsInterface::kIceRestart, &value,
                 &mandatory_understood);
  // A key listed twice as mandatory is counted once: two OfferToReceiveAudio entries give 1
  // against a size of 2, so false.
  return !constraints || mandatory_understood == constraints->GetMandatory().size();
}

}  // namespace webrtc
