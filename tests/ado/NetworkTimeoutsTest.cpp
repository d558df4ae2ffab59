/*
 * Checks how NetworkTimeouts::from reads its two waits from a parsed connection string: given
 * values and defaults in one test, refused values with their exact message in a parameterized one.
 */
#include "ado/NetworkTimeouts.h"
#include "ado/OleException.h"

#include "CaseName.h"

#include <gtest/gtest.h>

namespace {

using ado::ConnectionString;
using ado::NetworkTimeouts;
using std::chrono::seconds;

TEST(NetworkTimeouts, AreFifteenAndThirtySecondsUnlessGiven)
{
    // The first key is in lower case to show that case doesn't matter, and 86400 is the largest
    // value accepted.
    const NetworkTimeouts given
        = NetworkTimeouts::from(ConnectionString::parse("connect timeout=3;Network Timeout=86400"));
    EXPECT_EQ(given.connect, seconds(3));
    EXPECT_EQ(given.network, seconds(86400));
    const NetworkTimeouts defaults = NetworkTimeouts::from(ConnectionString::parse("Provider=ODBC"));
    EXPECT_EQ(defaults.connect, seconds(15));
    EXPECT_EQ(defaults.network, seconds(30));
}

class NetworkTimeoutRefused : public ::testing::TestWithParam<const char*> {};

TEST_P(NetworkTimeoutRefused, NamesTheKeyAndTheValue)
{
    const std::string value = GetParam();
    try {
        // The quotes let the empty value reach the check as a value that was given, where a
        // missing key would yield the default of 30.
        NetworkTimeouts::from(ConnectionString::parse("Network Timeout='" + value + "'"));
        ADD_FAILURE() << "accepted: " << value;
    } catch (const ado::EOleException& error) {
        EXPECT_EQ(error.what(), "The Network Timeout '" + value + "' is not a number of seconds from 1 to 86400.");
    }
}

// No wait may be without a bound, so 0 (ADO's "forever") is refused too.
INSTANTIATE_TEST_SUITE_P(Values, NetworkTimeoutRefused, ::testing::Values("0", "", "-1", "+5", "1.5", "86401", "ten"),
                         [](const auto& info) { return testsupport::caseName(info.index, info.param); });

} // namespace
