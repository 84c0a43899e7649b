#include "ua/base/masked_url.h"

#include "gtest/gtest.h"

namespace {

TEST(MaskedUrlTest, MasksUserInformationAndParameterValuesOnly) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      {"https://user:secret@media.example/a.mp4", "https://******@media.example/a.mp4"},
      {"rtmp://token@live.example:1935/app/s", "rtmp://******@live.example:1935/app/s"},
      // The last '@' of the authority ends the user information.
      {"https://u:p@ss@host/a@b.mp4", "https://******@host/a@b.mp4"},
      {"https://host/a.mp4?token=abc&sig=x%3D1&x=", "https://host/a.mp4?token=******&sig=******&x="},
      {"https://host/a.mp4?AKIASECRET&n=1", "https://host/a.mp4?******&n=******"},
      {"https://host/a.mp4#access_token=t&type=b", "https://host/a.mp4#access_token=******&type=******"},
      {"https://u:p@host/p?key=v#frag", "https://******@host/p?key=******#******"},
      {"https://host/p#a?b=c", "https://host/p#a?b=******"},  // a '?' in the fragment
      {"https://host:8443/plain.mp4", "https://host:8443/plain.mp4"},
      {"file:///media/clip.mp4", "file:///media/clip.mp4"},
      // Not URLs: paths stay whole, whatever they hold.
      {"/media/what?token=x@y.mp4", "/media/what?token=x@y.mp4"},
      {"/media/x://y?a=b", "/media/x://y?a=b"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, MaskedUrl(c.input)) << c.input;
}

}  // namespace
