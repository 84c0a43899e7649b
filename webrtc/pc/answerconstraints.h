#ifndef WEBRTC_PC_ANSWERCONSTRAINTS_H_
#define WEBRTC_PC_ANSWERCONSTRAINTS_H_

#include "webrtc/api/mediaconstraints/mediaconstraintsinterface.h"
#include "webrtc/pc/mediasessionoptions.h"

namespace webrtc {

// Applies the constraints of an answer request to |options|: receiving
// audio and video and BUNDLE unless a constraint turns them off, voice
// activity detection when one names it. The caller clears both receive
// flags first. True when every mandatory constraint was understood (no
// constraints at all included); the options are set either way.
bool ParseAnswerConstraints(const MediaConstraintsInterface* constraints,
                            cricket::MediaSessionOptions* options);

}  // namespace webrtc

#endif  // WEBRTC_PC_ANSWERCONSTRAINTS_H_
