#pragma once
#include "ConnectionString.h"
#include "OleException.h"
#include "SealedText.h"

#include <string>
#include <vector>

namespace ado {

// The texts of a connection string that no message may show: its password, and every
// key and value given after it (ConnectionString::isHidden), kept sealed. A message
// from a driver or server, or one naming what the string gave, passes through hide().
class HiddenTexts {
public:
    HiddenTexts() = default;
    explicit HiddenTexts(const ConnectionString& settings);

    // `message` with each hidden text in it put out of sight as "***". Texts shorter than
    // three characters stay: they would blot out ordinary words and tell nothing.
    std::string hide(std::string message) const;
    Failure hide(Failure failure) const
    {
        failure.message = hide(std::move(failure.message));
        return failure;
    }

private:
    std::vector<SealedText> texts_; // the longest first, so that no part of one is left
};

} // namespace ado
