#pragma once
#include "ado/ConnectionString.h"
#include "ado/HiddenTexts.h"
#include "ado/SealedText.h"
#include "ado/NetworkTimeouts.h"

#include <mysql.h>

#include <optional>
#include <string>
#include <vector>

namespace ado::mariadb {

// The connection string's settings as MariaDB Connector/C takes them: the host,
// port, socket, database, user and password of mysql_real_connect(), and the
// library's TLS options under the names it reads them by in an option file
// ("tls-ca", "ssl-ca", ...). Nothing is read from option files.
class ConnectParameters {
public:
    // Throws EOleException for a key the provider does not know (naming the key,
    // never a value), for a port that is not a number from 1 to 65535, for a TLS
    // switch that is neither true nor false, and for a timeout that is not a
    // number of seconds (see NetworkTimeouts).
    explicit ConnectParameters(const ConnectionString& settings);

    const NetworkTimeouts& timeouts() const { return timeouts_; }
    // "host:port/database", or "socket/database" for a connection by a socket.
    std::string database() const;
    const std::string& user() const { return user_; }
    const std::string& schema() const { return schema_; }
    // A connection the server lists under `application` (its program_name
    // attribute) rather than as the program's own.
    ConnectParameters named(const std::string& application) const;

    // Sets the options on a handle from mysql_init(), before it connects.
    void applyTo(MYSQL* mysql) const;
    // mysql_real_connect()'s arguments; null where not given.
    const char* host() const { return host_.empty() ? nullptr : host_.c_str(); }
    const char* userOrNull() const { return user_.empty() ? nullptr : user_.c_str(); }
    // The password for the moment of connecting; null when none is given.
    std::optional<PlainText> password() const
    {
        return password_ ? std::optional<PlainText>(password_->open()) : std::nullopt;
    }
    // The password and what the connection string gives after it, which no message shows.
    const HiddenTexts& hidden() const { return hidden_; }
    const char* schemaOrNull() const { return schema_.empty() ? nullptr : schema_.c_str(); }
    unsigned int port() const { return port_; }
    const char* socket() const { return socket_.empty() ? nullptr : socket_.c_str(); }

private:
    struct TlsOption {
        mysql_option option;
        std::string value;
        bool isSwitch;
    };

    std::string host_;
    unsigned int port_ = 0;
    std::string socket_;
    std::string schema_;
    std::string user_;
    std::optional<SealedText> password_;
    HiddenTexts hidden_;
    std::vector<TlsOption> tls_;
    std::string application_ = "itemload";
    NetworkTimeouts timeouts_;
};

} // namespace ado::mariadb
