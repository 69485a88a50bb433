#pragma once

#include <cstdint>
#include <netinet/in.h>
#include <string>

// Plain non-blocking TCP sockets for the load generators, which run on threads of their own
// with epoll rather than on a Qt event loop, so that the generator costs little beside the
// site it measures.
//
// The site caps connections per client address, and on loopback every connection would come
// from 127.0.0.1; but the whole of 127.0.0.0/8 is loopback, so each simulated client binds to
// an address of its own there and the site sees many clients, as it would on a network.
namespace LoopbackSocket {

// 127.NET.X.Y for the index-th address of a net: index 0 is 127.NET.0.1, 249 is 127.NET.0.250,
// 250 is 127.NET.1.1 (no .0 and no .255 anywhere).
in_addr address(int net, int index);
std::string text(in_addr address);

// A non-blocking socket bound to source (any port) and connecting to server; -1 with errno
// when that failed at once. Ready to write once the connection is made (check its SO_ERROR).
int connectFrom(in_addr source, const sockaddr_in& server);
// The pending error of a socket whose connection attempt has finished; 0 when it connected.
int pendingError(int fd);

// Monotonic clock in microseconds.
std::uint64_t nowUs();

} // namespace LoopbackSocket
