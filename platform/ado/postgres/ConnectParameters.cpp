#include "ConnectParameters.h"

#include "ado/OleException.h"

#include "core/AsciiCase.h"
#include "core/NumberText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace ado::postgres {
namespace {

constexpr const char* kApplicationKeyword = "fallback_application_name";

struct Key {
    std::string_view name;
    const char* keyword; // nullptr: read by the connection itself, not passed on
};

constexpr std::array kKeys = {
    Key{"Provider", nullptr},    Key{"Persist Security Info", nullptr}, Key{"Data Source", "host"},
    Key{"Port", "port"},         Key{"Initial Catalog", "dbname"},      Key{"User ID", "user"},
    Key{"Password", "password"}, Key{"Connect Timeout", nullptr},       Key{"Network Timeout", nullptr},
    Key{"Readers", nullptr},
};

constexpr const char* kPasswordKeyword = "password";

const Key& knownKey(const ConnectionString& settings, std::string_view name)
{
    for (const Key& key : kKeys)
        if (core::sameTextAscii(key.name, name))
            return key;
    throw EOleException(ErrorKind::Setting,
                        settings.messageAbout(name,
                                              "The PostgreSQL provider does not know the connection string key '"
                                                  + std::string(name) + "'."));
}

void checkPort(const ConnectionString& settings, const std::string& port)
{
    std::uint32_t number = 0;
    if (port.empty() || port.front() == '+' || !core::parseNumber(port, number) || number < 1 || number > 65535)
        throw EOleException(ErrorKind::Setting,
                            settings.messageAbout("Port", "The port '" + port + "' is not a number from 1 to 65535."));
}

} // namespace

ConnectParameters::ConnectParameters(const ConnectionString& settings) : hidden_(settings)
{
    for (const auto& [name, value] : settings.settings()) {
        const Key& key = knownKey(settings, name);
        if (!key.keyword || value.empty())
            continue;
        if (key.name == "Port")
            checkPort(settings, value);
        if (key.keyword == std::string_view(kPasswordKeyword)) {
            password_ = SealedText(value);
            add(key.keyword, "");
            continue;
        }
        add(key.keyword, value);
    }
    timeouts_ = NetworkTimeouts::from(settings);
    // Over TCP, the system also gives up on a peer that stops answering: probes of an idle
    // connection (so that the next statement need not wait to find it dead), and data left
    // unacknowledged. The provider's own bound covers every connection, a socket's too.
    const auto network = timeouts_.network.count();
    add("keepalives", "1");
    add("keepalives_idle", std::to_string(std::max<long long>(network / 2, 1)));
    add("keepalives_interval", std::to_string(std::max<long long>(network / 6, 1)));
    add("keepalives_count", "3");
    add("tcp_user_timeout", std::to_string(network * 1000));
    add("client_encoding", "UTF8");
    add(kApplicationKeyword, "itemload");
    // Waits for another session's lock as long as the file provider does; fixes the text forms values are read in.
    add("options", "-c lock_timeout=1500 -c DateStyle=ISO,YMD -c bytea_output=hex -c IntervalStyle=postgres");
}

ConnectParameters ConnectParameters::named(const std::string& application) const
{
    ConnectParameters named = *this;
    for (std::size_t i = 0; i < named.keywords_.size(); ++i)
        if (named.keywords_[i] == kApplicationKeyword)
            named.values_[i] = application;
    return named;
}

void ConnectParameters::add(std::string keyword, std::string value)
{
    keywords_.push_back(std::move(keyword));
    values_.push_back(std::move(value));
}

ConnectParameters::Arrays::Arrays(const ConnectParameters& parameters) : password_(parameters.password_.open())
{
    const auto& keywords = parameters.keywords_;
    keywords_.reserve(keywords.size() + 1);
    values_.reserve(keywords.size() + 1);
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        keywords_.push_back(keywords[i].c_str());
        values_.push_back(keywords[i] == kPasswordKeyword ? password_.c_str() : parameters.values_[i].c_str());
    }
    keywords_.push_back(nullptr);
    values_.push_back(nullptr);
}

} // namespace ado::postgres
