// The name a server's message quotes first, which the server providers' sentences name.
#include "ado/ServerMessages.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Each character in quotes is accepted as an opening quote; a name without a value means that
// nothing should be found.
struct QuoteCase {
    std::string message;
    std::string quotes;
    std::optional<std::string> name;
};

class FirstQuotedName : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(FirstQuotedName, IsTheTextBetweenTheFirstQuoteAndTheNextOfItsKind)
{
    std::string_view name = "untouched";
    const bool found = ado::firstQuotedName(GetParam().message, GetParam().quotes, name);
    EXPECT_EQ(found, GetParam().name.has_value()) << GetParam().message;
    // The name is checked only when one is expected; what the function leaves in it after a
    // failure is left open.
    if (GetParam().name) {
        EXPECT_EQ(name, *GetParam().name) << GetParam().message;
    }
}

// The first quote decides which character closes the name, so the apostrophe in "it's" belongs to
// it. Only that first quote is tried: an empty name ends the search without a result, even though
// 'x' follows, and so does a quote that is never closed.
INSTANTIATE_TEST_SUITE_P(Messages, FirstQuotedName,
                         ::testing::Values(QuoteCase{"Unknown column 'x' in 'field list'", "'", "x"},
                                           QuoteCase{"relation \"bas_item\" does not exist", "\"", "bas_item"},
                                           QuoteCase{"relation \"it's\" does not exist", "'\"", "it's"},
                                           QuoteCase{"Table 'db.t\"x' doesn't exist", "'\"", "db.t\"x"},
                                           QuoteCase{"relation \"bas_item\" does not exist", "'", std::nullopt},
                                           QuoteCase{"an empty '' name, then 'x'", "'", std::nullopt},
                                           QuoteCase{"a quote 'never closed", "'", std::nullopt},
                                           QuoteCase{"", "'\"", std::nullopt}),
                         [](const auto& info) { return testsupport::caseName(info.index, info.param.message); });

} // namespace
