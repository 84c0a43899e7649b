/*
 * Brings FourCC codes into a comparable form and capture formats into a printable one. The
 * capturer compares codes through CanonicalFourCC, so two names for one pixel layout match, and
 * logs formats through ToString, which takes the code's name from GetFourccName.
 */
#include "webrtc/media/base/videocommon.h"

#include <sstream>

namespace cricket {

// One lookup is enough, as no canonical code in the table is itself an alias; an unlisted code
// comes back unchanged.
uint32_t CanonicalFourCC(uint32_t fourcc) {
  struct Alias {
    uint32_t alias;
    uint32_t canonical;
  };
  static const Alias kAliases[] = {
      {MakeFourCC('I', 'Y', 'U', 'V'), MakeFourCC('I', '4', '2', '0')},
      {MakeFourCC('Y', 'U', '1', '6'), MakeFourCC('I', '4', '2', '2')},
      {MakeFourCC('Y', 'U', '2', '4'), MakeFourCC('I', '4', '4', '4')},
      {MakeFourCC('Y', 'U', 'Y', 'V'), MakeFourCC('Y', 'U', 'Y', '2')},
      {MakeFourCC('y', 'u', 'v', 's'), MakeFourCC('Y', 'U', 'Y', '2')},
      {MakeFourCC('H', 'D', 'Y', 'C'), MakeFourCC('U', 'Y', 'V', 'Y')},
      {MakeFourCC('2', 'v', 'u', 'y'), MakeFourCC('U', 'Y', 'V', 'Y')},
      {MakeFourCC('J', 'P', 'E', 'G'), MakeFourCC('M', 'J', 'P', 'G')},
      {MakeFourCC('d', 'm', 'b', '1'), MakeFourCC('M', 'J', 'P', 'G')},
      {MakeFourCC('B', 'A', '8', '1'), MakeFourCC('B', 'G', 'G', 'R')},
      {MakeFourCC('R', 'G', 'B', '3'), MakeFourCC('r', 'a', 'w', ' ')},
      {MakeFourCC('B', 'G', 'R', '3'), MakeFourCC('2', '4', 'B', 'G')},
      {0x20000000, MakeFourCC('B', 'G', 'R', 'A')},
      {0x18000000, MakeFourCC('r', 'a', 'w', ' ')},
  };
  for (const Alias& entry : kAliases) {
    if (entry.alias == fourcc) return entry.canonical;
  }
  return fourcc;
}

std::string GetFourccName(uint32_t fourcc) {
  std::string name;
  // The lowest byte is the first character: 0x30323449 gives I420.
  for (int i = 0; i < 4; ++i) name += static_cast<char>((fourcc >> (8 * i)) & 0xFF);
  return name;
}

std::string VideoFormat::ToString() const {
  std::string name = GetFourccName(fourcc);
  for (char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte >= 127) {
      name.clear();
      // Has to leave the loop, because clear() invalidates the iterators it runs on.
      break;
    }
  }
  std::ostringstream os;
  if (!name.empty()) os << name << " ";
  // An interval of 0 prints as 0 instead of dividing by zero.
  os << width << "x" << height << "x" << (interval == 0 ? 0.0f : 1e9f / interval);
  return os.str();
}

}  // namespace cricket
