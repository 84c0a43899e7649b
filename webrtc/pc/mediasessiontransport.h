#ifndef WEBRTC_PC_MEDIASESSIONTRANSPORT_H_
#define WEBRTC_PC_MEDIASESSIONTRANSPORT_H_

#include <string>

#include "webrtc/p2p/base/sessiondescription.h"
#include "webrtc/p2p/base/transportdescriptionfactory.h"
#include "webrtc/pc/mediasessionoptions.h"

namespace cricket {

// Transport infos of offers and answers.

// The options' entry for |content_name|, else no ICE restart and the
// passive DTLS role when the standard RTC back end is selected; the
// renomination always follows the options.
TransportOptions TransportOptionsFor(const MediaSessionOptions& options,
                                     const std::string& content_name);

// Adds the content's transport info to |offer|, made from the current
// description's one when there is one. False (logged) when none could be
// made or one of the name exists; false without |factory|.
bool AddTransportOffer(const TransportDescriptionFactory* factory,
                       const std::string& content_name,
                       const TransportOptions& options,
                       const SessionDescription* current_description,
                       SessionDescription* offer);
// False (logged) when |answer| has a transport info of the name already.
bool AddTransportAnswer(const std::string& content_name,
                        const TransportDescription& description,
                        SessionDescription* answer);

// Gives every grouped transport info the ICE credentials and DTLS role of
// the group's first content.
bool UpdateTransportInfoForBundle(const ContentGroup& group,
                                  SessionDescription* sdesc);

}  // namespace cricket

#endif  // WEBRTC_PC_MEDIASESSIONTRANSPORT_H_
