#pragma once
// Where a text stands in this process's own memory that no file backs (its heap, its
// stacks and anonymous mappings: what a core dump holds of its data), for the tests
// that a password leaves no copy behind. The text is held masked, so that the search
// never finds the test's own copy of it.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

namespace testsupport {

class MaskedText {
public:
    // A random text of `length` letters and digits, distinctive enough to be found nowhere else.
    explicit MaskedText(std::size_t length)
    {
        static constexpr char kLetters[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
        std::random_device device;
        std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
        for (std::size_t i = 0; i < length; ++i)
            masked_.push_back(static_cast<unsigned char>(kLetters[pick(device)] ^ kMask));
    }

    std::size_t size() const { return masked_.size(); }
    // Writes the text in the clear at the end of `text`, with no other copy made on the way
    // (`text` must have the room reserved).
    void appendTo(std::string& text) const
    {
        for (unsigned char c : masked_)
            text.push_back(static_cast<char>(c ^ kMask));
    }

    // The places where the text is still held: the stack below the caller, what returned
    // functions left there, is overwritten first. (What freed heap memory keeps is the
    // environment's to overwrite: MALLOC_PERTURB_, without the thread cache.)
    // Whole copies only: what the libraries leave of parts is theirs to answer for.
    std::vector<std::uintptr_t> heldPlacesInMemory() const
    {
        overwriteDeadStack();
        return places(masked_.size());
    }

    // Where the text stands in the clear, each copy once: the whole of it, or any part of
    // kPart characters (what a buffer keeps that was freed as its string grew, the allocator's
    // own words written over its start). The address is where the copy's text would begin.
    // Read through /proc/self/mem, which tells a part unmapped meanwhile (the heap shrinks).
    // The stack below the caller is overwritten first here too: a function's locals stay there
    // only until the next call's (what a sanitizer's build leaves there is no concern of ours).
    std::vector<std::uintptr_t> placesInMemory() const
    {
        overwriteDeadStack();
        return places(std::min(masked_.size(), kPart));
    }

private:
    // Where copies of the text or of any `wanted` characters of it stand.
    std::vector<std::uintptr_t> places(std::size_t wanted) const
    {
        constexpr std::size_t kChunk = std::size_t(1) << 20;
        constexpr std::uintptr_t kLargestRange = std::uintptr_t(1) << 32;
        // A buffer outside every range looked at, made before they are listed.
        void* const mapped = ::mmap(nullptr, kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return {};
        const auto* chunk = static_cast<const unsigned char*>(mapped);
        const auto own = reinterpret_cast<std::uintptr_t>(mapped);
        std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;
        {
            std::ifstream maps("/proc/self/maps");
            std::string line;
            while (std::getline(maps, line)) {
                std::istringstream fields(line);
                std::string range, permissions, offset, device, inode, path;
                fields >> range >> permissions >> offset >> device >> inode;
                std::getline(fields >> std::ws, path);
                const bool unbacked
                    = path.empty() || path == "[heap]" || path == "[stack]" || path.rfind("[anon", 0) == 0;
                if (!unbacked || permissions.empty() || permissions[0] != 'r')
                    continue;
                const std::size_t dash = range.find('-');
                const std::uintptr_t begin = std::stoull(range.substr(0, dash), nullptr, 16);
                const std::uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
                // A sanitizer's shadow: reserved, never the program's data.
                if (end - begin > kLargestRange)
                    continue;
                if (own + kChunk <= begin || end <= own) {
                    ranges.emplace_back(begin, end);
                } else {
                    if (begin < own)
                        ranges.emplace_back(begin, own);
                    if (own + kChunk < end)
                        ranges.emplace_back(own + kChunk, end);
                }
            }
        }
        std::vector<std::uintptr_t> found;
        found.reserve(64);
        // Where each masked byte stands in the text: the parts that may begin at a byte.
        std::array<std::vector<std::size_t>, 256> starts;
        for (std::size_t from = 0; from < masked_.size(); ++from)
            starts[masked_[from]].push_back(from);
        const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
        for (const auto& [begin, end] : ranges) {
            // Chunks overlap by less than the text, so that none is missed where two meet.
            for (std::uintptr_t at = begin; at + wanted <= end; at += kChunk - wanted + 1) {
                const std::size_t length = std::min<std::uintptr_t>(kChunk, end - at);
                const ssize_t got = ::pread(memory, mapped, length, off_t(at));
                if (got <= 0)
                    break;
                for (std::size_t i = 0; i + wanted <= std::size_t(got); ++i)
                    for (const std::size_t from : starts[chunk[i] ^ kMask]) {
                        if (from + wanted > masked_.size())
                            continue;
                        std::size_t j = 1;
                        while (j < wanted && (chunk[i + j] ^ kMask) == masked_[from + j])
                            ++j;
                        const std::uintptr_t start = at + i - from;
                        if (j == wanted && (found.empty() || found.back() != start))
                            found.push_back(start);
                    }
            }
        }
        ::close(memory);
        ::explicit_bzero(mapped, kChunk);
        ::munmap(mapped, kChunk);
        return found;
    }

    [[gnu::noinline]] static void overwriteDeadStack()
    {
        volatile unsigned char area[256 * 1024];
        for (std::size_t i = 0; i < sizeof area; ++i)
            area[i] = 0;
    }

    static constexpr unsigned char kMask = 0x5A;
    // More than a register holds, which a function may leave on the stack as it returns.
    static constexpr std::size_t kPart = 12;
    std::vector<unsigned char> masked_;
};

} // namespace testsupport
