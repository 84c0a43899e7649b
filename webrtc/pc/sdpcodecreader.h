#ifndef WEBRTC_PC_SDPCODECREADER_H_
#define WEBRTC_PC_SDPCODECREADER_H_

#include <string>
#include <vector>

#include "webrtc/api/jsep.h"
#include "webrtc/pc/mediacontentdescription.h"

// The codec list of a media section: built from its m= line, "rtpmap",
// "fmtp" and "rtcp-fb" attributes, the static audio payload types and the
// packet times, then put in m= line order.
namespace webrtc {

// Audio: a codec from the static table for each listed payload type 0-18
// that has none yet.
void AddStaticAudioCodecs(const std::vector<int>& payload_types,
                          cricket::AudioContentDescription* audio);

// One "rtpmap", "fmtp" or "rtcp-fb" attribute of an audio, video or data
// section (data sections skip "fmtp" and "rtcp-fb").
bool ReadRtpmap(const std::string& line, const std::vector<int>& payload_types,
                cricket::MediaContentDescription* media, SdpParseError* error);
bool ReadFmtp(const std::string& line, cricket::MediaContentDescription* media,
              SdpParseError* error);
bool ReadRtcpFeedback(const std::string& line,
                      cricket::MediaContentDescription* media,
                      SdpParseError* error);

// The end of an audio or video section: the wildcard feedback goes to every
// codec, a codec without name fails, and audio codecs get the packet times.
bool FinishCodecs(const std::string& maxptime, const std::string& ptime,
                  cricket::MediaContentDescription* media,
                  SdpParseError* error);

// Sorts the codecs by their place on the m= line, logging each preference;
// codecs not on it go last.
void SortCodecsByMLineOrder(const std::vector<int>& payload_types,
                            cricket::MediaContentDescription* media);

}  // namespace webrtc

#endif  // WEBRTC_PC_SDPCODECREADER_H_
