#include "EnvironmentVariable.h"
#include "WindowFixture.h"

#include "app/ConnectionOverride.h"
#include "data/ConnectionSettings.h"

#include <fstream>

namespace {

using testsupport::EnvironmentVariable;

const std::string kStored(data::kItemConnectionString);

class ConnectionOverride : public WindowFixture {
protected:
    void writeSettings(const std::string& content)
    {
        std::filesystem::create_directories(config_.path() / "itemload");
        std::ofstream(config_.path() / "itemload" / "itemload.conf") << content;
    }
    std::filesystem::path settingsFile() const { return config_.path() / "itemload" / "itemload.conf"; }

    testsupport::TempFolder config_;
    EnvironmentVariable configHome_{"XDG_CONFIG_HOME", config_.path().string()};
    EnvironmentVariable connection_{"ITEMLOAD_CONNECTION", std::nullopt};
};

TEST_F(ConnectionOverride, TheEnvironmentBeatsTheSettingsFileWhichBeatsTheStoredString)
{
    const std::string fromFile = "Provider=PostgreSQL;Data Source=/run/postgresql;Password=\"a;b\"\"c\"";
    const std::string fromEnvironment = "Provider=PostgreSQL;Data Source=db.example;Initial Catalog=items";
    const std::string quotedFile = "[Connection]\nConnectionString=\"Provider=PostgreSQL;Data Source=/run/postgresql;"
                                   "Password=\\\"a;b\\\"\\\"c\\\"\"\n";
    struct Case {
        std::optional<std::string> environment;
        std::optional<std::string> file;
        std::string expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, kStored},
        {std::nullopt, quotedFile, fromFile},
        {fromEnvironment, std::nullopt, fromEnvironment},
        {fromEnvironment, quotedFile, fromEnvironment},
        {"", quotedFile, fromFile},
        {std::nullopt, "[Other]\nConnectionString=\"Provider=PostgreSQL\"\n", kStored},
        {std::nullopt, "[Connection]\nConnectionString=\n", kStored},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(settingsFile());
        if (c.file)
            writeSettings(*c.file);
        const EnvironmentVariable environment("ITEMLOAD_CONNECTION", c.environment);
        EXPECT_EQ(app::itemConnectionString(kStored), c.expected)
            << c.environment.value_or("(no variable)") << " / " << c.file.value_or("(no file)");
    }
}

TEST_F(ConnectionOverride, TheWindowsConnectionTakesItAndOtherwiseKeepsTheStoredOne)
{
    EXPECT_EQ(form().ADOConnection1->ConnectionString(), kStored);
    form_.reset();
    const EnvironmentVariable environment("ITEMLOAD_CONNECTION", "Provider=PostgreSQL;Data Source=elsewhere");
    EXPECT_EQ(form().ADOConnection1->ConnectionString(), "Provider=PostgreSQL;Data Source=elsewhere");
    EXPECT_FALSE(form().ADOConnection1->Connected());
}

TEST_F(ConnectionOverride, ASettingsFileThatCannotBeReadFailsTheWindow)
{
    std::filesystem::create_directories(settingsFile()); // a folder in the file's place
    try {
        form();
        FAIL() << "the window was created";
    } catch (const std::exception& error) {
        EXPECT_EQ(error.what(), "The settings file '" + settingsFile().string() + "' cannot be read.");
    }
}

} // namespace
