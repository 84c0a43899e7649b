#ifndef UA_SIGNAL_QUORIX_QUORIX_CONFIGURE_H_
#define UA_SIGNAL_QUORIX_QUORIX_CONFIGURE_H_

#include "ua/signal/quorix/quorix_message_records.h"

// Switches sent with a join.
// Final for the same reason as QuorixMessageHeader.
class QuorixConfigure final {
 public:
  QUORIX_ACCESSORS(QuorixFlag, DownlinkStreamMerge, downlink_stream_merge_)
  QUORIX_ACCESSORS(QuorixFlag, 1v1TccForwardEnable, tcc_forward_1v1_enable_)
  QUORIX_ACCESSORS(QuorixFlag, SubSuperStreamEnable, sub_super_stream_enable_)
  QUORIX_ACCESSORS(QuorixFlag, NEXOSuperClientEnable, nexo_super_client_enable_)
  QUORIX_ACCESSORS(QuorixFlag, EnableVideoNackFECV1, enable_video_nack_fec_v1_)
  QUORIX_ACCESSORS(QuorixText, Clientrole, clientrole_)
  QUORIX_ACCESSORS(QuorixText, Channelprofile, channelprofile_)

 private:
  QuorixFlag downlink_stream_merge_;
  QuorixFlag tcc_forward_1v1_enable_;
  QuorixFlag sub_super_stream_enable_;
  QuorixFlag nexo_super_client_enable_;
  QuorixFlag enable_video_nack_fec_v1_;
  QuorixText clientrole_;      // "interactive" or "live".
  QuorixText channelprofile_;  // "communication", "interactive_live", "cdn_live".
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_CONFIGURE_H_
