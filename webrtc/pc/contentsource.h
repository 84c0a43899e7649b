#ifndef WEBRTC_PC_CONTENTSOURCE_H_
#define WEBRTC_PC_CONTENTSOURCE_H_

namespace cricket {

// Which side produced a session description.
enum ContentSource { CS_LOCAL = 0, CS_REMOTE = 1 };

}  // namespace cricket

#endif  // WEBRTC_PC_CONTENTSOURCE_H_
