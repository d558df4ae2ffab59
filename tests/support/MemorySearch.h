#pragma once
// Where a text stands in this process's own memory that no file backs (its heap, its
// stacks and anonymous mappings: what a core dump holds of its data), for the tests
// that a password leaves no copy behind. The text is held masked, so that the search
// never finds the test's own copy of it.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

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

    // The addresses where the text stands in the clear.
    std::vector<std::uintptr_t> placesInMemory() const
    {
        std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;
        {
            std::ifstream maps("/proc/self/maps");
            std::string line;
            while (std::getline(maps, line)) {
                std::istringstream fields(line);
                std::string range, permissions, offset, device, inode, path;
                fields >> range >> permissions >> offset >> device >> inode;
                std::getline(fields >> std::ws, path);
                const bool unbacked = path.empty() || path == "[heap]" || path == "[stack]"
                    || path.rfind("[anon", 0) == 0;
                if (!unbacked || permissions.empty() || permissions[0] != 'r')
                    continue;
                const std::size_t dash = range.find('-');
                ranges.emplace_back(std::stoull(range.substr(0, dash), nullptr, 16),
                                    std::stoull(range.substr(dash + 1), nullptr, 16));
            }
        }
        std::vector<std::uintptr_t> places;
        places.reserve(64);
        for (const auto& [begin, end] : ranges) {
            const auto* bytes = reinterpret_cast<const volatile unsigned char*>(begin);
            const std::size_t length = end - begin;
            for (std::size_t i = 0; i + masked_.size() <= length; ++i) {
                std::size_t j = 0;
                while (j < masked_.size() && (bytes[i + j] ^ kMask) == masked_[j])
                    ++j;
                if (j == masked_.size())
                    places.push_back(begin + i);
            }
        }
        return places;
    }

private:
    static constexpr unsigned char kMask = 0x5A;
    std::vector<unsigned char> masked_;
};

} // namespace testsupport
