// State of the disk utilities kept between uses.
#pragma once

#include <string>

namespace quorel {

struct UtilityState {
  // The file name last entered in a utility, offered again by the next one.
  std::string lastUtilityName;
};

}  // namespace quorel
