#pragma once
// The calling thread in a network namespace of its own, and with it every thread
// and process it starts from then on (a private server, the provider's readers):
// a loopback of the test's own, which can be cut as a partition cuts a link.
// Cut, its interface is down: whatever either end sends is dropped without a
// word (no reset, no end of stream), so that each side learns of it only by its
// own bounds, and a new connection fails at once. Sockets on files (a server's
// own socket) do not go through it.
#include <memory>
#include <string>

namespace pgtest {

class IsolatedNetwork {
public:
    // The namespace entered, its loopback up; null where the system does not allow it
    // (it takes root), with `why` saying so.
    static std::unique_ptr<IsolatedNetwork> enter(std::string& why);
    // Goes back to the thread's first namespace; this one goes with its last process.
    ~IsolatedNetwork();
    IsolatedNetwork(const IsolatedNetwork&) = delete;
    IsolatedNetwork& operator=(const IsolatedNetwork&) = delete;

    void cut() { setLoopbackUp(false); }
    void mend() { setLoopbackUp(true); }

private:
    explicit IsolatedNetwork(int firstNamespace) : firstNamespace_(firstNamespace) {}
    static void setLoopbackUp(bool up);

    int firstNamespace_;
};

} // namespace pgtest
