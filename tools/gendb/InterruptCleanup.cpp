#include "InterruptCleanup.h"

#include "GenDbError.h"

#include <array>
#include <climits>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace gendb {
namespace {

// Fixed storage, as the handler may only read memory and make async-signal-safe calls.
struct Slot {
    volatile std::sig_atomic_t used = 0;
    char path[PATH_MAX] = {};
};
std::array<Slot, 8> slots;

void removeRegisteredPaths(int signal)
{
    for (Slot& slot : slots)
        if (slot.used)
            ::unlink(slot.path);
    // Folders after files, so that one emptied by the first pass goes too.
    for (Slot& slot : slots)
        if (slot.used)
            ::rmdir(slot.path);
    // Ended by the signal itself, not by an exit, so that a calling shell or script sees
    // the interrupt and stops too. Until it is unblocked it stays pending.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::raise(signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::_exit(128 + signal); // where the default action did not end the process
}

// Keeps the handler from seeing a slot half written.
class InterruptsBlocked {
public:
    InterruptsBlocked()
    {
        sigset_t interrupts;
        sigemptyset(&interrupts);
        sigaddset(&interrupts, SIGINT);
        sigaddset(&interrupts, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &interrupts, &previous_);
    }
    ~InterruptsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_;
};

} // namespace

void installInterruptCleanup()
{
    struct sigaction action {};
    action.sa_handler = removeRegisteredPaths;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

RemoveOnInterrupt::RemoveOnInterrupt(const std::filesystem::path& path)
{
    const std::string& text = path.native();
    if (text.size() >= PATH_MAX)
        throw GenDbError("the path '" + text + "' is too long");
    InterruptsBlocked blocked;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].used)
            continue;
        std::memcpy(slots[i].path, text.c_str(), text.size() + 1);
        slots[i].used = 1;
        slot_ = int(i);
        return;
    }
    throw GenDbError("too many files to remove on an interrupt");
}

RemoveOnInterrupt::~RemoveOnInterrupt()
{
    InterruptsBlocked blocked;
    slots[std::size_t(slot_)].used = 0;
}

} // namespace gendb
