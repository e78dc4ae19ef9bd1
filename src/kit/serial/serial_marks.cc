/*
 * Unmark passes each input byte through the MarkState steps: plain bytes are copied and an FF is
 * held back until the next byte tells what it was.
 */
#include "kit/serial/serial_marks.hh"

#include "kit/serial/serial.hh"

namespace kit {

size_t Unmark(MarkState& s, const uint8_t* in, size_t n, uint8_t* out, uint16_t* status) {
  size_t w = 0;
  for (size_t i = 0; i < n; ++i) {
    uint8_t c = in[i];
    switch (s.step) {
      case MarkState::kData:
        if (c == 0xFF) s.step = MarkState::kEscape;
        else out[w++] = c;
        break;
      case MarkState::kEscape:
        if (c == 0xFF) {
          out[w++] = 0xFF;
          s.step = MarkState::kData;
        } else if (c == 0x00) {
          s.step = MarkState::kErrorByte;
        } else {
          // Not a mark the driver makes: keep both bytes.
          out[w++] = 0xFF;
          out[w++] = c;
          s.step = MarkState::kData;
        }
        break;
      case MarkState::kErrorByte:
        // So FF 00 00 gives no byte, and FF 00 41 gives 41 along with kLineError.
        if (c == 0x00) {
          *status |= serial::kBreak;
        } else {
          *status |= serial::kLineError;
          out[w++] = c;
        }
        s.step = MarkState::kData;
        break;
    }
  }
  return w;
}

}  // namespace kit
