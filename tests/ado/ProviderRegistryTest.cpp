// Built against the data-access core alone: it links without any database client
// library, and a provider of one's own plugs into it.
#include "ado/ConnectionString.h"
#include "ado/OleException.h"
#include "ado/Provider.h"

#include <gtest/gtest.h>

namespace {

class NoSession final : public ado::Provider {
public:
    std::unique_ptr<ado::ProviderSession> open(const ado::ConnectionString&) override { return nullptr; }
    ado::ProviderCapabilities capabilities() const override { return {.readsInParts = true}; }
};

TEST(ProviderRegistry, FindsAProviderByNameInAnyLetterCaseAndMakesItOnce)
{
    ado::ProviderRegistry registry;
    int made = 0;
    registry.add("Mine", [&] {
        ++made;
        return std::make_unique<NoSession>();
    });
    ado::Provider& first = registry.find("mine");
    EXPECT_EQ(&registry.find("MINE"), &first);
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(first.capabilities().readsInParts);
    EXPECT_FALSE(first.capabilities().streams);
    try {
        registry.find("Theirs");
        ADD_FAILURE() << "found a provider never added";
    } catch (const ado::EOleException& error) {
        EXPECT_EQ(error.kind(), ado::ErrorKind::Setting);
        EXPECT_STREQ(error.what(), "Provider cannot be found. It may not be properly installed.");
    }
}

} // namespace
