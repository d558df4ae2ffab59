// The providers' settings hold a password sealed, and leave no copy of it behind, also in
// memory they have freed: each look searches the whole of the process's unbacked memory.
#include "MemorySearch.h"

#include "ado/ConnectionString.h"
#include "ado/HiddenTexts.h"
#include "ado/odbc/DriverSettings.h"
#include "ado/postgres/ConnectParameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Short and long passwords: a short one lives inside its strings, a long one beside them.
class PasswordCopies : public ::testing::TestWithParam<std::size_t> {
protected:
    PasswordCopies() : password(GetParam()) {}

    // `before`, the password, then `after`, with no copy made on the way.
    std::string connectionString(const std::string& before, const std::string& after) const
    {
        std::string text;
        // Room for the whole text is taken at once, so the appends don't move it to a larger
        // block. A move would leave the password behind in the freed block, and the searches look
        // there too.
        text.reserve(before.size() + password.size() + after.size());
        text += before;
        password.appendTo(text);
        text += after;
        return text;
    }
    // Counts the places in memory where the password stands in the clear. The masked member itself
    // doesn't count, which is why a result of 0 is possible while the test still knows what to
    // look for.
    std::size_t copies() const
    {
        return password.placesInMemory().size();
    }

    const testsupport::MaskedText password;
};

TEST_P(PasswordCopies, ThePostgreSqlSettingsHoldItSealedAndInTheClearOnlyWhileLibpqTakesIt)
{
    {
        std::string text = connectionString("Provider=PostgreSQL;Data Source=/run/pg;User ID=u;Password=", "");
        const ado::postgres::ConnectParameters parameters(ado::ConnectionString::parse(text));
        // The test's own string holds the password in the clear, so it has to be wiped before the
        // count, or it would be counted along with whatever the settings left.
        ado::wipe(text);
        EXPECT_EQ(copies(), 0u) << "read";
        {
            const auto arrays = parameters.arrays();
            EXPECT_EQ(copies(), 1u) << "handed to libpq";
            std::size_t given = 0;
            // The keywords end with a null pointer and share their index with the values. Looking
            // at them with strcmp and strlen copies nothing, and the length shows that the one
            // copy found is the password at full length.
            for (std::size_t i = 0; arrays.keywords()[i]; ++i)
                if (std::strcmp(arrays.keywords()[i], "password") == 0)
                    given = std::strlen(arrays.values()[i]);
            EXPECT_EQ(given, password.size());
        }
        EXPECT_EQ(copies(), 0u) << "taken";
        const auto copy = parameters.named("another");
        EXPECT_EQ(copies(), 0u) << "copied";
    }
    EXPECT_EQ(copies(), 0u) << "gone";
}

TEST_P(PasswordCopies, TheOdbcSettingsHoldItSealed)
{
    {
        std::string text
            = connectionString("Provider=ODBC;Driver={MariaDB Unicode};UID=u;PWD={", "};Database=d;Server=s");
        const ado::odbc::DriverSettings settings = ado::odbc::driverSettings(ado::ConnectionString::parse(text));
        ado::wipe(text);
        EXPECT_EQ(copies(), 0u) << "read";
        // What open() returns is a temporary that lives until the end of this statement, so any
        // clear text it holds must be gone by the count that follows.
        EXPECT_EQ(settings.driverText.open().text().size(), settings.driverText.size());
        EXPECT_EQ(copies(), 0u) << "looked at";
    }
    EXPECT_EQ(copies(), 0u) << "gone";
}

TEST_P(PasswordCopies, AParsedConnectionStringWipesItsTextsAsItGoes)
{
    {
        // With the key given twice the later value wins, and the password searched for is the
        // first one, so parsing must wipe a value it replaces.
        std::string text
            = connectionString("Provider=X;Password=\"", "\";Password=again-and-again-and-again-at-length;Mode=Read");
        ado::ConnectionString settings = ado::ConnectionString::parse(text);
        ado::wipe(text);
        EXPECT_EQ(copies(), 0u) << "replaced by a later password";
        text = connectionString("Provider=X;Password='", "'");
        settings = ado::ConnectionString::parse(text);
        ado::wipe(text);
        // Unlike the providers' settings above, a parsed connection string keeps its password in
        // the clear, hence one copy and not none.
        EXPECT_EQ(copies(), 1u) << "parsed";
        const ado::HiddenTexts hidden(settings);
        EXPECT_EQ(copies(), 1u) << "hidden texts are sealed";
        // Assigning over a live object must wipe the old texts just as its destructor does.
        settings = ado::ConnectionString::parse("Provider=X");
        EXPECT_EQ(copies(), 0u) << "assigned over";
    }
    EXPECT_EQ(copies(), 0u) << "gone";
}

INSTANTIATE_TEST_SUITE_P(Lengths, PasswordCopies, ::testing::Values(std::size_t(12), std::size_t(40)),
                         [](const auto& info) { return std::to_string(info.param) + "Characters"; });

} // namespace
