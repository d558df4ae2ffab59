#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ado {

// Overwrites all of the text's storage, its spare capacity too, with zeros in a way the
// compiler keeps, and leaves it empty: for a buffer that held a password before it is freed.
void wipe(std::string& text);
void wipe(std::u16string& text);

// A text of `size` characters in a buffer of its own, written in place and wiped when it goes.
class PlainText {
public:
    explicit PlainText(std::size_t size) : text_(size, '\0') {}
    ~PlainText() { wipe(text_); }
    // The one moved from is wiped when it goes, as any other.
    PlainText(PlainText&& other) noexcept : text_(std::move(other.text_)) {}
    PlainText(const PlainText&) = delete;
    PlainText& operator=(const PlainText&) = delete;
    PlainText& operator=(PlainText&&) = delete;

    char* data() { return text_.data(); }
    const std::string& text() const { return text_; }
    const char* c_str() const { return text_.c_str(); }

private:
    std::string text_;
};

// A secret kept so that memory holds no plain copy of it, and a search of the process's
// memory (a core dump) does not find it: masked with random bytes of its own, and
// unmasked only into a PlainText for the moment it is used.
class SealedText {
public:
    SealedText() = default;
    explicit SealedText(std::string_view plain);
    SealedText(const SealedText&) = default;
    SealedText& operator=(const SealedText&) = default;
    SealedText(SealedText&&) noexcept = default;
    SealedText& operator=(SealedText&&) noexcept = default;

    bool empty() const { return masked_.empty(); }
    std::size_t size() const { return masked_.size(); }
    PlainText open() const;

private:
    std::vector<unsigned char> masked_;
    std::vector<unsigned char> pad_;
};

} // namespace ado
