// The programs' one exception. Ending early never calls exit() from inside the work:
// a termination signal or a terminal that went away is noted by the host, which throws
// ProgramEnd out of its next wait, and a fatal error throws it too. It is caught only at
// the top of each program (for quorel, RunQuorel, the whole of what main() runs), which
// then runs its shut-down; every descriptor, port, lock and child on the way is owned by
// an object, so unwinding gives it back. Nothing else throws or catches it.
#pragma once

namespace kit {

struct ProgramEnd {
  enum class Cause {
    kRequest,     // a termination signal or a lost terminal: shut down as after a quit
    kAtOnce,      // a second request, or the shut-down ran over its time: wait no more
    kFatalError,  // a fatal error: end without the shut-down
    kAbandoned,   // too many wrong master passwords: end without the shut-down
  };
  Cause cause;
};

}  // namespace kit
