#include "SealedText.h"

#include <random>
#include <string.h>

namespace ado {
namespace {

template <class Text> void wipeText(Text& text)
{
    // Growing within the capacity moves nothing; it makes the spare bytes part of the text.
    text.resize(text.capacity());
    ::explicit_bzero(text.data(), text.size() * sizeof(typename Text::value_type));
    text.clear();
}

unsigned char randomByte()
{
    static std::random_device device;
    static std::mt19937 bytes(device());
    return static_cast<unsigned char>(bytes());
}

} // namespace

void wipe(std::string& text) { wipeText(text); }

void wipe(std::u16string& text) { wipeText(text); }

SealedText::SealedText(std::string_view plain) : masked_(plain.size()), pad_(plain.size())
{
    for (std::size_t i = 0; i < plain.size(); ++i) {
        pad_[i] = randomByte() | 1; // never 0, so that no byte stays as it was
        masked_[i] = static_cast<unsigned char>(plain[i]) ^ pad_[i];
    }
}

PlainText SealedText::open() const
{
    PlainText plain(masked_.size());
    for (std::size_t i = 0; i < masked_.size(); ++i)
        plain.data()[i] = static_cast<char>(masked_[i] ^ pad_[i]);
    return plain;
}

} // namespace ado
