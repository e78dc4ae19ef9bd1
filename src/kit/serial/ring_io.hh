// Moving bytes between a descriptor and a ByteRing without blocking: the pump of every line
// that is a descriptor (a tty, a TCP socket, quorel-modem's pty). Both calls go on until the
// ring (or the descriptor) has nothing more to give and retry an interrupted call.
#pragma once

#include "kit/serial/serial_marks.hh"
#include "kit/serial/serial_ring.hh"

namespace kit {

// A socket is written with send(), so that a far end that has gone gives an error, never SIGPIPE.
enum class FdKind : uint8_t { kFile, kSocket };

// ReadIntoRing's answer when the descriptor reached its end (a hang-up, a closed connection).
constexpr int kEndOfStream = -1;

// Writes the ring's bytes until it is empty or the descriptor would block: 0, or the errno of
// the failed write.
int WriteFromRing(int fd, ByteRing& ring, FdKind kind);

// Reads into the ring until it is full or the descriptor would block: 0, kEndOfStream, or the
// errno of the failed read.
int ReadIntoRing(int fd, ByteRing& ring, FdKind kind);

// The same for a tty whose driver marks line errors: the marks are taken out on the way and
// their bits or-ed into *status; a byte the ring cannot take sets serial::kOverflow.
int ReadMarkedIntoRing(int fd, ByteRing& ring, MarkState& marks, uint16_t* status);
// What ReadMarkedIntoRing may read now: one byte of room is kept for the FF that a mark split
// across reads may give back.
size_t MarkedReadRoom(const ByteRing& ring, const MarkState& marks);

}  // namespace kit
