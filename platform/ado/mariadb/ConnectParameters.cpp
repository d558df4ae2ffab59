/*
 * Turns a connection string into the values and options that connecting with MariaDB Connector/C
 * takes. The constructor looks up each setting in one table of keys, which decides the member that
 * receives it, and checks ports and switches on the way, so that a bad string fails before any
 * handle is involved. What the string leaves out keeps its empty or zero default, which the
 * accessors pass on as null or 0. applyTo() puts timeouts, character set and TLS options on a
 * handle, and has to run before that handle connects.
 */
#include "ConnectParameters.h"

#include "ado/OleException.h"

#include "core/AsciiCase.h"
#include "core/NumberText.h"

#include <array>
#include <cstdint>

namespace ado::mariadb {
namespace {

// The server's own default, named in messages when the string gives none.
constexpr unsigned int kDefaultPort = 3306;

// An Ignored key is accepted but sets nothing in the constructor's loop; the timeouts among them
// are read by NetworkTimeouts::from() from the whole string.
enum class Setting { Ignored, Host, Port, Socket, Schema, User, Password, Tls, TlsSwitch };

struct Key {
    std::string_view name;
    Setting setting;
    mysql_option option = MYSQL_OPT_CONNECT_TIMEOUT; // for Tls and TlsSwitch only
};

// The TLS keys are the library's own names of its options, in both of its spellings.
constexpr std::array kKeys = {
    Key{"Provider", Setting::Ignored},
    Key{"Persist Security Info", Setting::Ignored},
    Key{"Connect Timeout", Setting::Ignored},
    Key{"Network Timeout", Setting::Ignored},
    Key{"Readers", Setting::Ignored},
    Key{"Data Source", Setting::Host},
    Key{"Port", Setting::Port},
    Key{"Socket", Setting::Socket},
    Key{"Initial Catalog", Setting::Schema},
    Key{"User ID", Setting::User},
    Key{"Password", Setting::Password},
    Key{"tls-ca", Setting::Tls, MYSQL_OPT_SSL_CA},
    Key{"ssl-ca", Setting::Tls, MYSQL_OPT_SSL_CA},
    Key{"tls-capath", Setting::Tls, MYSQL_OPT_SSL_CAPATH},
    Key{"ssl-capath", Setting::Tls, MYSQL_OPT_SSL_CAPATH},
    Key{"tls-cert", Setting::Tls, MYSQL_OPT_SSL_CERT},
    Key{"ssl-cert", Setting::Tls, MYSQL_OPT_SSL_CERT},
    Key{"tls-key", Setting::Tls, MYSQL_OPT_SSL_KEY},
    Key{"ssl-key", Setting::Tls, MYSQL_OPT_SSL_KEY},
    Key{"tls-cipher", Setting::Tls, MYSQL_OPT_SSL_CIPHER},
    Key{"ssl-cipher", Setting::Tls, MYSQL_OPT_SSL_CIPHER},
    Key{"tls-crl", Setting::Tls, MYSQL_OPT_SSL_CRL},
    Key{"ssl-crl", Setting::Tls, MYSQL_OPT_SSL_CRL},
    Key{"tls-crlpath", Setting::Tls, MYSQL_OPT_SSL_CRLPATH},
    Key{"ssl-crlpath", Setting::Tls, MYSQL_OPT_SSL_CRLPATH},
    Key{"tls-version", Setting::Tls, MARIADB_OPT_TLS_VERSION},
    Key{"tls-fp", Setting::Tls, MARIADB_OPT_TLS_PEER_FP},
    Key{"ssl-fp", Setting::Tls, MARIADB_OPT_TLS_PEER_FP},
    Key{"tls-fplist", Setting::Tls, MARIADB_OPT_TLS_PEER_FP_LIST},
    Key{"ssl-fplist", Setting::Tls, MARIADB_OPT_TLS_PEER_FP_LIST},
    Key{"ssl-fp-list", Setting::Tls, MARIADB_OPT_TLS_PEER_FP_LIST},
    Key{"tls-verify-peer", Setting::TlsSwitch, MYSQL_OPT_SSL_VERIFY_SERVER_CERT},
    Key{"ssl-verify-server-cert", Setting::TlsSwitch, MYSQL_OPT_SSL_VERIFY_SERVER_CERT},
    Key{"tls-enforce", Setting::TlsSwitch, MYSQL_OPT_SSL_ENFORCE},
    Key{"ssl-enforce", Setting::TlsSwitch, MYSQL_OPT_SSL_ENFORCE},
};

// Matches without regard to ASCII case. An unknown key throws instead of being skipped, so that a
// misspelt TLS key cannot silently leave its option unset.
const Key& knownKey(const ConnectionString& settings, std::string_view name)
{
    for (const Key& key : kKeys)
        if (core::sameTextAscii(key.name, name))
            return key;
    throw EOleException(ErrorKind::Setting,
                        settings.messageAbout(name, "The MariaDB provider does not know the connection string key '"
                                                        + std::string(name) + "'."));
}

unsigned int portNumber(const ConnectionString& settings, const std::string& port)
{
    // Wider than a port needs, so that 70000 fits and is refused by the range test. 0 is refused
    // too, as port_ uses it for "not given".
    std::uint32_t number = 0;
    if (port.empty() || port.front() == '+' || !core::parseNumber(port, number) || number < 1 || number > 65535)
        throw EOleException(ErrorKind::Setting,
                            settings.messageAbout("Port", "The port '" + port + "' is not a number from 1 to 65535."));
    return number;
}

// Reduces the accepted spellings, in any letter case, to the "1" or "0" that applyTo() expects:
// "yes" gives "1", "FALSE" gives "0". Anything else throws, so a typing mistake never counts as
// off.
std::string switchValue(const ConnectionString& settings, std::string_view key, const std::string& value)
{
    for (std::string_view yes : {"True", "Yes", "1"})
        if (core::sameTextAscii(value, yes))
            return "1";
    for (std::string_view no : {"False", "No", "0"})
        if (core::sameTextAscii(value, no))
            return "0";
    throw EOleException(ErrorKind::Setting,
                        settings.messageAbout(key, "The connection string's " + std::string(key) + " is '" + value
                                                       + "'; it must be True or False."));
}

} // namespace

ConnectParameters::ConnectParameters(const ConnectionString& settings)
{
    for (const auto& [name, value] : settings.settings()) {
        const Key& key = knownKey(settings, name);
        // An empty value counts as not given: "Port=" leaves 0 and does not reach portNumber(),
        // which would refuse it. An empty password is kept, so that password() returns an empty
        // text and not null. The key was looked up before this, so an unknown one throws even
        // without a value.
        if (value.empty() && key.setting != Setting::Password)
            continue;
        switch (key.setting) {
        case Setting::Ignored: break;
        case Setting::Host: host_ = value; break;
        case Setting::Port: port_ = portNumber(settings, value); break;
        case Setting::Socket: socket_ = value; break;
        case Setting::Schema: schema_ = value; break;
        case Setting::User: user_ = value; break;
        case Setting::Password: password_ = SealedText(value); break;
        // Options are appended, not replaced: a string with both tls-ca and ssl-ca has applyTo()
        // set the same option twice, in the order of the settings.
        case Setting::Tls: tls_.push_back({key.option, value, false}); break;
        case Setting::TlsSwitch: tls_.push_back({key.option, switchValue(settings, key.name, value), true}); break;
        }
    }
    timeouts_ = NetworkTimeouts::from(settings);
    hidden_ = HiddenTexts(settings);
}

std::string ConnectParameters::database() const
{
    // The library uses the socket only for a local connection; with any other host it connects by
    // TCP, so the name then shows host and port.
    if (!socket_.empty() && (host_.empty() || host_ == "localhost"))
        return hidden_.hide(socket_ + "/" + schema_);
    // Host "db1" and schema "shop" without a port give "db1:3306/shop". Only the text shows the
    // default port; port() still returns 0.
    return hidden_.hide((host_.empty() ? std::string("localhost") : host_) + ":"
                        + std::to_string(port_ ? port_ : kDefaultPort) + "/" + schema_);
}

ConnectParameters ConnectParameters::named(const std::string& application) const
{
    ConnectParameters named = *this;
    named.application_ = application;
    return named;
}

void ConnectParameters::applyTo(MYSQL* mysql) const
{
    // The library reads these options through a pointer to unsigned int, hence locals of exactly
    // that type.
    const unsigned int connect = unsigned(timeouts_.connect.count());
    const unsigned int network = unsigned(timeouts_.network.count());
    mysql_optionsv(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connect);
    mysql_optionsv(mysql, MYSQL_OPT_READ_TIMEOUT, &network);
    mysql_optionsv(mysql, MYSQL_OPT_WRITE_TIMEOUT, &network);
    mysql_optionsv(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // A statement of the server's must never make the library send one of this machine's files.
    const unsigned int noLocalFiles = 0;
    mysql_optionsv(mysql, MYSQL_OPT_LOCAL_INFILE, &noLocalFiles);
    mysql_optionsv(mysql, MYSQL_OPT_CONNECT_ATTR_ADD, "program_name", application_.c_str());
    for (const TlsOption& tls : tls_) {
        if (tls.isSwitch) {
            // The library reads a switch through a my_bool pointer and the other options as C
            // strings. Passing the text "0" here would point it at the character '0', which is not
            // zero and so would read as on.
            const my_bool on = tls.value == "1";
            mysql_optionsv(mysql, tls.option, &on);
        } else {
            mysql_optionsv(mysql, tls.option, tls.value.c_str());
        }
    }
}

} // namespace ado::mariadb
