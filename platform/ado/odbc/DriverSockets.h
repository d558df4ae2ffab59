#pragma once
#include <sys/types.h>

#include <set>
#include <vector>

namespace ado::odbc {

// The sockets a driver talks to its server through. ODBC does not show them, so
// they are found as the sockets this process opened while the driver connected.
class DriverSockets {
public:
    // The inodes of the sockets open in this process now.
    static std::set<ino_t> openNow();
    // The sockets open now that are not in `before`.
    static DriverSockets openedSince(const std::set<ino_t>& before);

    bool empty() const { return sockets_.empty(); }
    // Ends every one of them both ways, so that a driver waiting on one returns at once.
    void shutDown() const;
    // True when the server has closed one of them (as it does when it ends an idle
    // session or stops), or has sent on one unasked, as it does just before; so that
    // the connection can be known lost before it is used. Asked between statements only.
    // With `idle` false, bytes to read are a result's and count for nothing.
    bool closedByPeer(bool idle) const;

private:
    struct Socket {
        int fd;
        ino_t inode;
    };
    // The descriptors that still stand for these sockets.
    std::vector<int> liveDescriptors() const;

    std::vector<Socket> sockets_;
};

} // namespace ado::odbc
