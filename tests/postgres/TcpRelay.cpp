/*
 * Carries bytes between TCP clients on the loopback address and a server's Unix socket, and can
 * hold the server's replies or stop carrying altogether. The constructor opens the listener and
 * starts one thread, which runs relay() and alone owns the connected pairs. Other threads steer it
 * through shared members, which it looks at once a round, and through a pipe that ends it.
 */
#include "TcpRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace pgtest {
namespace {

[[noreturn]] void failed(const char* what)
{
    throw std::runtime_error(std::string("the TCP relay cannot ") + what);
}

int connectToSocket(const std::filesystem::path& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most one byte less than the field is copied, so the zeroed address keeps its terminator.
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// Moves what `from` has to `to`; false when `from` has ended or failed.
bool pass(int from, int to)
{
    char bytes[64 * 1024];
    const ssize_t got = ::recv(from, bytes, sizeof bytes, 0);
    if (got <= 0)
        return false;
    for (ssize_t sent = 0; sent < got;) {
        // send() may take only part: of 65536 bytes it may take 40000, and the next turn sends the
        // other 25536. MSG_NOSIGNAL turns a peer that is gone into an error here, where SIGPIPE
        // would end the test process.
        const ssize_t n = ::send(to, bytes + sent, std::size_t(got - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

} // namespace

TcpRelay::TcpRelay(std::filesystem::path serverSocket) : serverSocket_(std::move(serverSocket))
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port was left zero, so the system picks a free one, and getsockname() writes it back
    // into the address for port_.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0
        || ::pipe2(stopPipe_, O_CLOEXEC) != 0)
        failed("listen");
    port_ = ntohs(address.sin_port);
    // Started last, since relay() uses the listener and the pipe from its first round.
    thread_ = std::thread([this] { relay(); });
}

TcpRelay::~TcpRelay()
{
    const char stop = 0;
    (void)!::write(stopPipe_[1], &stop, 1);
    // The byte in the pipe wakes poll(); the descriptors are closed only after the join, when the
    // thread can no longer use them.
    thread_.join();
    ::close(listener_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

void TcpRelay::holdReplies(std::chrono::milliseconds delay)
{
    // The time is stored before the count rises, because relay() takes a changed count as the sign
    // to read the time.
    holdUntil_ = (std::chrono::steady_clock::now() + delay).time_since_epoch().count();
    ++holds_;
}

void TcpRelay::relay()
{
    struct Pair {
        int client;
        int server;
        std::int64_t heldUntil; // steady_clock ticks; the server's bytes wait until then
    };
    std::vector<Pair> pairs;
    int holdsSeen = 0;
    for (;;) {
        // Read once a round, so that the layout of `watched` and the code that indexes it agree
        // even if the flag changes meanwhile.
        const bool cut = cut_;
        // Taken up before anything is passed, so that no answer to what the client sends next slips through.
        if (const int holds = holds_; holds != holdsSeen) {
            holdsSeen = holds;
            for (Pair& pair : pairs)
                pair.heldUntil = holdUntil_;
        }
        const std::int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
        // The stop pipe is entry 0, the listener 1, and pair i has 2 + 2i and 3 + 2i: pair 1 is at
        // 4 and 5. During a cut only the pipe is there.
        std::vector<pollfd> watched{{stopPipe_[0], POLLIN, 0}};
        if (!cut)
            watched.push_back({listener_, POLLIN, 0});
        for (const Pair& pair : pairs)
            if (!cut) {
                watched.push_back({pair.client, POLLIN, 0});
                // A held server is not watched for data, so its bytes stay in the socket; the 20
                // ms timeout brings the round that finds the hold over.
                watched.push_back({pair.server, short(pair.heldUntil > now ? 0 : POLLIN), 0});
            }
        // While cut, nothing is read: the check of the flag every 20 ms is all there is to do.
        if (::poll(watched.data(), watched.size(), 20) < 0)
            continue;
        if (watched[0].revents)
            break;
        // The sockets stay open, so both ends meet silence, not a close, and waiting bytes can go
        // on once the cut is over.
        if (cut)
            continue;
        // A pair accepted in this round has no entries in `watched` yet.
        const std::size_t watchedPairs = pairs.size();
        if (watched[1].revents & POLLIN) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = client >= 0 ? connectToSocket(serverSocket_) : -1;
            if (server >= 0)
                pairs.push_back({client, server, 0});
            else if (client >= 0)
                ::close(client);
        }
        std::vector<Pair> open;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            if (i >= watchedPairs) {
                open.push_back(pairs[i]);
                continue;
            }
            const pollfd& client = watched[2 + 2 * i];
            const pollfd& server = watched[3 + 2 * i];
            // When either direction ends or fails, both sockets of the pair are closed.
            const bool ok = (!client.revents || pass(pairs[i].client, pairs[i].server))
                && (!server.revents || pass(pairs[i].server, pairs[i].client));
            if (ok) {
                open.push_back(pairs[i]);
            } else {
                ::close(pairs[i].client);
                ::close(pairs[i].server);
            }
        }
        pairs = std::move(open);
    }
    for (const Pair& pair : pairs) {
        ::close(pair.client);
        ::close(pair.server);
    }
}

} // namespace pgtest
