// The words shown for a DOS error code when a utility cannot look a file up.
#pragma once

#include <string>

namespace quorel {

std::string DosErrorText(int code);

}  // namespace quorel
