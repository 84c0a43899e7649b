#ifndef WEBRTC_PC_CONTENTACTION_H_
#define WEBRTC_PC_CONTENTACTION_H_

namespace cricket {

// How far the negotiation of a content has come. An update carries only
// changed streams and never changes transport parameters.
enum ContentAction {
  CA_OFFER = 0,
  CA_PRANSWER = 1,
  CA_ANSWER = 2,
  CA_UPDATE = 3,
};

}  // namespace cricket

#endif  // WEBRTC_PC_CONTENTACTION_H_
