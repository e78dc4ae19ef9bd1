/*
 * Turns a DOS error code into the words a utility shows; codes 2 and 18 both read File Not Found.
 */
#include "util/dos_errors.hh"

#include "screen/text.hh"

namespace quorel {

std::string DosErrorText(int code) {
  switch (code) {
    case 2: return "File Not Found";
    case 3: return "File Path Not Found";
    case 5: return "Access Denied";
    case 11: return "Invalid Format";
    case 18: return "File Not Found";
    case 152: return "Invalid Pathname";
    // Other codes keep their last three digits, zero-padded, so 7 shows as 007.
    default: return "INTERNAL DOS ERROR # " + text::ZeroPad(int16_t(code % 1000), 3);
  }
}

}  // namespace quorel
