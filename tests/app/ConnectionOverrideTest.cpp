/*
 * Checks where the window's connection string comes from: the environment variable first, then the
 * settings file, then the stored string handed in as the fallback. The fixture points the
 * configuration folder at a temporary one and unsets the variable, so the user's own settings
 * cannot leak in. The later tests put unusable files in the settings file's place and compare the
 * warning, caught by redirecting stderr to a file, with the exact line expected.
 */
#include "EnvironmentVariable.h"
#include "ToolProcess.h"
#include "WindowFixture.h"

#include "app/ConnectionOverride.h"
#include "data/ConnectionSettings.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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

    // Must stay declared before configHome_, whose initializer reads this path. Destruction runs
    // in reverse, so the folder outlives the variable that names it.
    testsupport::TempFolder config_;
    EnvironmentVariable configHome_{"XDG_CONFIG_HOME", config_.path().string()};
    EnvironmentVariable connection_{"ITEMLOAD_CONNECTION", std::nullopt};
};

TEST_F(ConnectionOverride, TheEnvironmentBeatsTheSettingsFileWhichBeatsTheStoredString)
{
    const std::string fromFile = "Provider=PostgreSQL;Data Source=/run/postgresql;Password=\"a;b\"\"c\"";
    const std::string fromEnvironment = "Provider=PostgreSQL;Data Source=db.example;Initial Catalog=items";
    // In the file each quote inside the value carries a backslash, which reading removes:
    // \"a;b\"\"c\" becomes "a;b""c". The doubled quote belongs to the connection string's own
    // syntax and has to come through unchanged.
    const std::string quotedFile = "[Connection]\nConnectionString=\"Provider=PostgreSQL;Data Source=/run/postgresql;"
                                   "Password=\\\"a;b\\\"\\\"c\\\"\"\n";
    struct Case {
        std::optional<std::string> environment;
        std::optional<std::string> file;
        std::string expected;
    };
    // An empty variable counts as unset, and an empty value or a key in another section counts as
    // no setting, so the next source in line applies.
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
        // Clears what the previous case wrote; otherwise a case without a file would read the old
        // one.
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
    // Drops the first window, so that form() has to build another one while the variable is set.
    form_.reset();
    const EnvironmentVariable environment("ITEMLOAD_CONNECTION", "Provider=PostgreSQL;Data Source=elsewhere");
    EXPECT_EQ(form().ADOConnection1->ConnectionString(), "Provider=PostgreSQL;Data Source=elsewhere");
    EXPECT_FALSE(form().ADOConnection1->Connected());
}

// What the process writes to stderr while this lives.
class CapturedStderr {
public:
    // Works on descriptor 2 itself, so it also catches output that bypasses the stdio stream. The
    // flush comes first so that text already buffered still reaches the real stderr.
    explicit CapturedStderr(std::filesystem::path file) : file_(std::move(file))
    {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int into = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(into, 2);
        ::close(into);
    }
    ~CapturedStderr() { restore(); }
    std::string text()
    {
        // Ends the capture before reading, so that buffered text is in the file and later test
        // messages go to the real stderr again.
        restore();
        return testsupport::readWholeFile(file_);
    }

private:
    void restore()
    {
        // A negative saved_ means that stderr is already back, which makes the destructor harmless
        // after text().
        if (saved_ < 0)
            return;
        // Has to come before the descriptor is switched back, or text still buffered would miss
        // the file.
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }

    std::filesystem::path file_;
    int saved_ = -1;
};

void expectIgnoredWith(const std::filesystem::path& file, const std::filesystem::path& scratch, const std::string& why)
{
    CapturedStderr captured(scratch / "stderr.txt");
    EXPECT_EQ(app::itemConnectionString(kStored), kStored);
    // Compares the whole captured text, so a second warning or any other output fails the test
    // too.
    EXPECT_EQ(captured.text(), std::string(program_invocation_short_name) + ": the settings file '" + file.string()
                                   + "' is ignored: " + why + ".\n");
}

// A settings file that cannot serve is ignored with one line on stderr that names it and
// says why, and the stored connection holds; nothing waits on it (a FIFO would wait for a writer).
TEST_F(ConnectionOverride, ASettingsFileThatCannotServeIsIgnoredWithAWarning)
{
    namespace fs = std::filesystem;
    const std::string valid = "[Connection]\nConnectionString=\"Provider=PostgreSQL;Data Source=elsewhere\"\n";
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::string why;
    };
    const Case cases[] = {
        {"FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
         "it is a FIFO, not a regular file"},
        {"folder", [](const fs::path& f) { fs::create_directory(f); }, "it is a folder, not a file"},
        {"device", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, "it is a device, not a regular file"},
        {"socket",
         [](const fs::path& f) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // copy() adds no terminator; the zeroed struct and the limit of one byte less than
             // the array keep the path terminated.
             f.string().copy(address.sun_path, sizeof address.sun_path - 1);
             // Binding creates the socket's file, which stays in the folder after the descriptor
             // is closed.
             ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(fd);
         },
         "it is a socket, not a regular file"},
        {"too large",
         [&](const fs::path& f) {
             // The file starts with a valid setting and is then padded with zero bytes to 1048577,
             // one more than 1 MiB, so only its size can be the reason for refusing it.
             std::ofstream(f) << valid;
             fs::resize_file(f, (1 << 20) + 1);
         },
         "it is larger than 1 MiB"},
        {"a loop of links", [](const fs::path& f) { fs::create_symlink(f.filename(), f); },
         "it cannot be read: Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Copes with every kind the cases create, folders included, and removes a link itself and
        // not its target, such as /dev/zero.
        fs::remove_all(settingsFile());
        fs::create_directories(settingsFile().parent_path());
        c.make(settingsFile());
        expectIgnoredWith(settingsFile(), config_.path(), c.why);
    }

    // The window opens all the same, on its stored connection.
    fs::remove_all(settingsFile());
    ASSERT_EQ(::mkfifo(settingsFile().c_str(), 0600), 0);
    EXPECT_EQ(form().ADOConnection1->ConnectionString(), kStored);
}

TEST_F(ConnectionOverride, ASettingsFileThatItsUserMayNotReadIsIgnoredWithAWarning)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may read any file";
    writeSettings("[Connection]\nConnectionString=\"Provider=PostgreSQL;Data Source=elsewhere\"\n");
    // Deleting a file needs rights on its folder, not on the file, so the temporary folder can
    // still be removed afterwards.
    std::filesystem::permissions(settingsFile(), std::filesystem::perms::none);
    expectIgnoredWith(settingsFile(), config_.path(), "it cannot be read: Permission denied");
}

} // namespace
