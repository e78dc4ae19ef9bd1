/*
 * Moves bytes between a non-blocking descriptor and a ByteRing, one contiguous span of the ring at
 * a time. Write and Read use send or recv with MSG_DONTWAIT for sockets and plain write or read
 * otherwise. Every loop retries on EINTR. EAGAIN or EWOULDBLOCK is a normal stop that returns 0,
 * and any other errno is handed back. The marked reader reads into a stack buffer first, so that
 * Unmark can take out the driver's error marks before the bytes reach the ring.
 */
#include "kit/serial/ring_io.hh"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "kit/serial/serial.hh"

namespace kit {

namespace {

ssize_t Write(int fd, const uint8_t* p, size_t n, FdKind kind) {
  // MSG_DONTWAIT keeps even a blocking socket from waiting; the plain write depends on the
  // descriptor's own blocking mode.
  return kind == FdKind::kSocket ? send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT) : write(fd, p, n);
}

ssize_t Read(int fd, uint8_t* p, size_t n, FdKind kind) {
  return kind == FdKind::kSocket ? recv(fd, p, n, MSG_DONTWAIT) : read(fd, p, n);
}

bool WouldBlock(int e) { return e == EAGAIN || e == EWOULDBLOCK; }

}  // namespace

int WriteFromRing(int fd, ByteRing& ring, FdKind kind) {
  while (!ring.Empty()) {
    // Front gives one contiguous span, which may be shorter than all the queued bytes; the loop
    // comes back for the rest while the ring is not empty.
    auto [p, n] = ring.Front();
    ssize_t w = Write(fd, p, n, kind);
    if (w > 0) {
      ring.Drop(size_t(w));
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    // Would-block means the descriptor is full for now: what is left stays queued in the ring, and
    // the call still counts as a success.
    if (w < 0 && WouldBlock(errno)) return 0;
    // A write that returns 0 without an error is reported as EIO, never as 0.
    return w < 0 ? errno : EIO;
  }
  return 0;
}

int ReadIntoRing(int fd, ByteRing& ring, FdKind kind) {
  while (!ring.Full()) {
    auto [dst, room] = ring.Back();
    ssize_t r = Read(fd, dst, room, kind);
    if (r > 0) {
      ring.Commit(size_t(r));
      // A short read has emptied the descriptor: asking again would only hear EAGAIN.
      if (size_t(r) < room) return 0;
      continue;
    }
    // A read of 0 is end of stream, which differs from the would-block 0 that the loop returns
    // below.
    if (r == 0) return kEndOfStream;
    if (errno == EINTR) continue;
    return WouldBlock(errno) ? 0 : errno;
  }
  return 0;
}

size_t MarkedReadRoom(const ByteRing& ring, const MarkState& marks) {
  size_t room = ring.Space();
  // While Unmark is halfway through an escape, one byte of room is held back: a free space of 10
  // gives 9, and a free space of 0 stays 0.
  return marks.step == MarkState::kEscape && room > 0 ? room - 1 : room;
}

int ReadMarkedIntoRing(int fd, ByteRing& ring, MarkState& marks, uint16_t* status) {
  // out is one byte larger than raw because a mark split across reads may give back a byte ahead
  // of this read's bytes.
  uint8_t raw[512], out[sizeof raw + 1];
  for (;;) {
    // At most 512 bytes are read per pass; want is 0 when the ring is full or has only the
    // reserved byte left.
    size_t want = std::min(MarkedReadRoom(ring, marks), sizeof raw);
    if (want == 0) return 0;
    ssize_t r = read(fd, raw, want);
    if (r > 0) {
      size_t n = Unmark(marks, raw, size_t(r), out, status);
      // Put returns how many bytes it stored; the bytes it could not take are dropped and flagged
      // as an overflow.
      if (ring.Put(out, n) < n) *status |= serial::kOverflow;
      // A short read has emptied the driver's queue.
      if (size_t(r) < want) return 0;
      continue;
    }
    if (r == 0) return kEndOfStream;
    if (errno == EINTR) continue;
    return WouldBlock(errno) ? 0 : errno;
  }
}

}  // namespace kit
