/*
 * Gathers the texts to keep out of messages once, at construction, and later searches a message
 * for each in turn.
 */
#include "HiddenTexts.h"

#include <algorithm>

namespace ado {
namespace {

constexpr std::size_t kShortest = 3;

} // namespace

HiddenTexts::HiddenTexts(const ConnectionString& settings)
{
    const auto add = [this](std::string text) {
        if (text.size() >= kShortest)
            texts_.emplace_back(text);
        // The parameter is this lambda's own copy, so it is wiped even when too short to keep.
        wipe(text);
    };
    for (const auto& [key, value] : settings.settings()) {
        if (!settings.isHidden(key))
            continue;
        if (!ConnectionString::isPasswordKey(key))
            add(key);
        add(value);
        // The driver reads a braced value without its braces.
        if (ConnectionString::isWhollyBraced(value))
            add(ConnectionString::unbraced(value));
    }
    std::stable_sort(texts_.begin(), texts_.end(),
                     [](const SealedText& a, const SealedText& b) { return a.size() > b.size(); });
}

std::string HiddenTexts::hide(std::string message) const
{
    for (const SealedText& sealed : texts_) {
        const PlainText text = sealed.open();
        // The search goes on behind the three asterisks just written; otherwise a hidden text of
        // "***" would match its own replacement forever.
        for (std::size_t at = message.find(text.text()); at != std::string::npos;
             at = message.find(text.text(), at + 3))
            message.replace(at, text.text().size(), "***");
    }
    return message;
}

} // namespace ado
