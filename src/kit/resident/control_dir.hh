// The private directory that holds the control sockets of the resident copies of one
// user: $XDG_RUNTIME_DIR/kestri, else /tmp/kestri-UID. It is made with mode 0700 and
// used only when it is a real directory (not a link) owned by the user with no access
// for group or others, so that nobody else can plant or reach a socket in it.
#pragma once

#include <sys/types.h>

#include <string>

namespace kit::resident {

// The directory for uid: under xdgRuntimeDir when that is set and not empty.
std::string ControlDirPath(const char* xdgRuntimeDir, uid_t uid);
// Makes the directory when it is missing and checks it; false with the reason in *error.
bool PrepareControlDir(const std::string& path, uid_t uid, std::string* error);

}  // namespace kit::resident
