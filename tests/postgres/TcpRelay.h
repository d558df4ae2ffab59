#pragma once
// A TCP port on 127.0.0.1 that relays every connection to a test server's socket,
// and that can be cut as a network partition cuts a link: from then on nothing
// passes either way, and a new connection is taken by the system but never
// answered, until it is mended. The connections themselves stay open. It can also
// hold back the server's bytes on the connections open at one moment for a while,
// as a slow link does, while new connections pass at once.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>

namespace pgtest {

class TcpRelay {
public:
    explicit TcpRelay(std::filesystem::path serverSocket);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int port() const { return port_; }
    void cut() { cut_ = true; }
    void mend() { cut_ = false; }
    // What the server sends on the connections open now reaches their clients only after `delay`.
    void holdReplies(std::chrono::milliseconds delay);

private:
    void relay();

    std::filesystem::path serverSocket_;
    int listener_ = -1;
    int port_ = 0;
    int stopPipe_[2] = {-1, -1};
    std::atomic<bool> cut_{false};
    std::atomic<std::int64_t> holdUntil_{0}; // steady_clock ticks
    std::atomic<int> holds_{0}; // holdReplies() calls so far
    std::thread thread_;
};

} // namespace pgtest
