/*
 * Checks the name of each listed media type and the fatal path for a value outside the enum.
 */
#include "webrtc/api/mediatypes.h"

#include "gtest/gtest.h"

namespace cricket {

TEST(MediaTypeToString, NamesTheThreeMediaTypesAndDiesOnOthers) {
  EXPECT_EQ("audio", MediaTypeToString(MEDIA_TYPE_AUDIO));
  EXPECT_EQ("video", MediaTypeToString(MEDIA_TYPE_VIDEO));
  EXPECT_EQ("data", MediaTypeToString(MEDIA_TYPE_DATA));
  // MEDIA_TYPE_DATA is 2, so 3 matches no case and reaches the check.
  EXPECT_DEATH(MediaTypeToString(static_cast<MediaType>(3)),
               "Unknown media type 3");
}

}  // namespace cricket
