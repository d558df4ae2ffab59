#pragma once
#include "ado/ConnectionString.h"
#include "ado/NetworkTimeouts.h"

#include <string>
#include <vector>

namespace ado::postgres {

// The connection string's settings as the keyword/value arrays libpq takes,
// so that no value is ever parsed as part of a conninfo text. Settings that
// are not given are left to libpq's defaults, environment and password file.
class ConnectParameters {
public:
    // Throws EOleException for a key the provider does not know, naming the
    // key, for a port that is not a number from 1 to 65535, and for a timeout
    // that is not a number of seconds (see NetworkTimeouts).
    explicit ConnectParameters(const ConnectionString& settings);

    const NetworkTimeouts& timeouts() const { return timeouts_; }
    // The same settings for a connection the server lists under `application`
    // (pg_stat_activity's application_name) rather than as the program's own.
    ConnectParameters named(const std::string& application) const;

    // Null-terminated arrays of the same length, valid while this object is unchanged.
    std::vector<const char*> keywords() const;
    std::vector<const char*> values() const;

private:
    void add(std::string keyword, std::string value);

    std::vector<std::string> keywords_;
    std::vector<std::string> values_;
    NetworkTimeouts timeouts_;
};

} // namespace ado::postgres
