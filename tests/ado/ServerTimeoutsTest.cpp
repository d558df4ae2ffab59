/*
 * Checks how server timeouts are taken from a parsed connection string: given values, defaults,
 * and the refusal of anything outside 1 to 86400 whole seconds.
 */
#include "ado/ServerTimeouts.h"
#include "ado/OleException.h"

#include "CaseName.h"

#include <gtest/gtest.h>

namespace {

using ado::ConnectionString;
using ado::ServerTimeouts;
using std::chrono::seconds;

TEST(ServerTimeouts, AreFifteenAndThirtySecondsUnlessGiven)
{
    // The lower-case key must be found as well, and 86400 is the highest value accepted.
    const ServerTimeouts given
        = ServerTimeouts::from(ConnectionString::parse("connect timeout=3;Network Timeout=86400"));
    EXPECT_EQ(given.connect, seconds(3));
    EXPECT_EQ(given.network, seconds(86400));
    const ServerTimeouts defaults = ServerTimeouts::from(ConnectionString::parse("Provider=ODBC"));
    EXPECT_EQ(defaults.connect, seconds(15));
    EXPECT_EQ(defaults.network, seconds(30));
}

class ServerTimeoutRefused : public ::testing::TestWithParam<const char*> {};

TEST_P(ServerTimeoutRefused, NamesTheKeyAndTheValue)
{
    // The value is wrapped in single quotes, so the empty case arrives as a key with an empty
    // value and must be refused, where a missing key would give the default of 30.
    const std::string value = GetParam();
    try {
        ServerTimeouts::from(ConnectionString::parse("Network Timeout='" + value + "'"));
        ADD_FAILURE() << "accepted: " << value;
    } catch (const ado::EOleException& error) {
        EXPECT_EQ(error.what(),
                  "The connection string's Network Timeout is '" + value
                      + "'; it must be a whole number of seconds from 1 to 86400.");
    }
}

// No wait may be without a bound, so 0 (ADO's "forever") is refused too.
INSTANTIATE_TEST_SUITE_P(Values, ServerTimeoutRefused, ::testing::Values("0", "", "-1", "+5", "1.5", "86401", "ten"),
                         [](const auto& info) { return testsupport::caseName(info.index, info.param); });

} // namespace
