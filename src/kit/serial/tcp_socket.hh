// Small helpers for the TCP side of the serial kit: splitting "host:port", non-blocking
// sockets, listening.
#pragma once

#include <netdb.h>

#include <string>
#include <string_view>

namespace kit {

// Splits "host:port", "[v6addr]:port" or a bare host (then the port is defaultPort, which may
// be null to require one). False when the text is empty or the port is not a number 1..65535.
bool SplitHostPort(std::string_view text, std::string* host, std::string* port, const char* defaultPort);

// A non-blocking socket connecting to ai. Returns the descriptor (the connect may still be in
// progress), or -1 with *err set.
int StartConnect(const addrinfo* ai, int* err);
// 0 when a connect in progress has finished well, else its errno (EINPROGRESS while running).
int ConnectError(int fd);
// A non-blocking listening socket on host:port (host empty = every address), or -1.
int ListenOn(const std::string& host, const std::string& port, std::string* error);
// Accepts one waiting caller as a non-blocking socket, or -1.
int AcceptCaller(int listenFd);

void SetNonBlocking(int fd);

}  // namespace kit
