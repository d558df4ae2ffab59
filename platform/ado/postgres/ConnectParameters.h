#pragma once
#include "ado/ConnectionString.h"
#include "ado/HiddenTexts.h"
#include "ado/NetworkTimeouts.h"
#include "ado/SealedText.h"

#include <string>
#include <vector>

namespace ado::postgres {

// The connection string's settings as the keyword/value arrays libpq takes,
// so that no value is ever parsed as part of a conninfo text. Settings that
// are not given are left to libpq's defaults, environment and password file.
// The password is kept sealed, and is in the clear only while libpq takes it.
class ConnectParameters {
public:
    // Throws EOleException for a key the provider does not know, naming the
    // key, for a port that is not a number from 1 to 65535, and for a timeout
    // that is not a number of seconds (see NetworkTimeouts); for any of them
    // given after the password, without naming it (ConnectionString::isHidden).
    explicit ConnectParameters(const ConnectionString& settings);

    // What messages may not show of the connection string.
    const HiddenTexts& hidden() const { return hidden_; }

    const NetworkTimeouts& timeouts() const { return timeouts_; }
    // The same settings for a connection the server lists under `application`
    // (pg_stat_activity's application_name) rather than as the program's own.
    ConnectParameters named(const std::string& application) const;

    // Null-terminated arrays of the same length for PQconnectStartParams, valid while
    // both objects live; the password in them is wiped when the arrays go.
    class Arrays {
    public:
        explicit Arrays(const ConnectParameters& parameters);
        Arrays(const Arrays&) = delete;
        Arrays& operator=(const Arrays&) = delete;

        const char* const* keywords() const { return keywords_.data(); }
        const char* const* values() const { return values_.data(); }

    private:
        PlainText password_;
        std::vector<const char*> keywords_;
        std::vector<const char*> values_;
    };
    Arrays arrays() const { return Arrays(*this); }

private:
    void add(std::string keyword, std::string value);

    std::vector<std::string> keywords_;
    std::vector<std::string> values_; // the password's empty: it is in password_
    SealedText password_;
    HiddenTexts hidden_;
    NetworkTimeouts timeouts_;
};

} // namespace ado::postgres
