#pragma once
#include "ado/ConnectionString.h"

#include <string>
#include <vector>

namespace ado::postgres {

// The connection string's settings as the keyword/value arrays libpq takes,
// so that no value is ever parsed as part of a conninfo text. Settings that
// are not given are left to libpq's defaults, environment and password file.
class ConnectParameters {
public:
    // Throws EOleException for a key the provider does not know, naming the
    // key, and for a port that is not a number from 1 to 65535.
    explicit ConnectParameters(const ConnectionString& settings);

    // Null-terminated arrays of the same length, valid while this object is unchanged.
    std::vector<const char*> keywords() const;
    std::vector<const char*> values() const;

private:
    void add(std::string keyword, std::string value);

    std::vector<std::string> keywords_;
    std::vector<std::string> values_;
};

} // namespace ado::postgres
