#pragma once
// The silence bound of a server provider, and the one wait it is built from.
//
// A provider never blocks inside its client library: it has the library queue
// its request without blocking, then waits on the connection's socket itself
// with waitForSocket(), bounded by the network timeout, and after each wait lets
// the library take what arrived (or send more) without blocking, and asks again.
// Each wait that returns ready means bytes moved, so the bound starts again with
// every byte: a slow server that still sends is waited for as long as it sends.
// A connection that carried nothing for the whole bound, either way, counts as
// lost unless its server says it is still at work on the statement. The lost
// connection is then closed without waiting (nothing more is sent to it that
// could block), so that the next action connects again.
#include <chrono>

namespace ado {

// Waits until the socket `fd` is ready for one of `events` (poll()'s POLLIN,
// POLLOUT) or reports an error or hang-up, at most `bound`; returns the events
// ready, 0 when the bound passed first. A signal does not restart the bound.
short waitForSocket(int fd, short events, std::chrono::milliseconds bound);

} // namespace ado
