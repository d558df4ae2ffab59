// The commit a program reports is the one it was built from: a small project that uses the
// build's version header is configured once, and built again after each change to its
// repository, as a developer builds.
#include "TempFolder.h"
#include "ToolProcess.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using testsupport::ToolProcess;
using testsupport::ToolResult;

// Each test gets a fresh probe project from SetUp() but no repository: the test decides where git
// starts, what is committed and which folder is configured. The commands go through succeed(), so
// a failing git, configure or build step is reported with its stderr.
class BuildInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP() returns from SetUp(), and googletest then leaves out the test body, so the
        // git calls below do not run without a program to call.
        if (std::string(GIT_EXECUTABLE).empty())
            GTEST_SKIP() << "git is missing";
        write(source / "CMakeLists.txt",
              "cmake_minimum_required(VERSION 3.21)\n"
              "project(probe VERSION 7.8.9 LANGUAGES CXX)\n"
              "include(" BUILD_INFO_MODULE ")\n"
              "add_build_info_library(probe_version)\n"
              "add_executable(probe main.cpp)\n"
              "target_link_libraries(probe PRIVATE probe_version)\n");
        // README is committed with the rest but no target uses it, so changing it later makes the
        // tree dirty without touching a source of the probe.
        write(source / "README", "probe\n");
        write(source / "main.cpp",
              "#include \"ProgramVersion.h\"\n"
              "#include <cstdio>\n"
              "int main() { std::fputs(buildinfo::versionText(\"probe\").c_str(), stdout); }\n");
    }

    // The temporary stream is closed at the end of its statement, so the text is in the file
    // before the next program starts. An existing file is replaced, which is how the first test
    // edits README.
    static void write(const std::filesystem::path& file, const std::string& text)
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    // Runs the program in `folder`, which must succeed; its stdout.
    std::string succeed(const std::string& program, const std::vector<std::string>& arguments,
                        const std::filesystem::path& folder)
    {
        // The user's own git settings (signing, hooks) stay out of it.
        const ToolResult result = ToolProcess(program, arguments, folder, output.path(),
                                              {{"GIT_CONFIG_GLOBAL", "/dev/null"}, {"GIT_CONFIG_NOSYSTEM", "1"}})
                                      .wait();
        // EXPECT, as an ASSERT cannot be used in a function that returns a value. After a failure
        // the test goes on with whatever the program printed.
        EXPECT_EQ(result.exitCode, 0) << program << " " << testing::PrintToString(arguments) << ": " << result.err;
        return result.out;
    }
    void git(const std::vector<std::string>& arguments)
    {
        // A commit needs an author, and succeed() shuts out the global and system settings that
        // would name one, so the identity is given with each call.
        std::vector<std::string> all = {"-c", "user.name=probe", "-c", "user.email=probe@example.invalid"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        succeed(GIT_EXECUTABLE, all, source.path());
    }
    std::string head()
    {
        // git ends the id with a newline, which is cut off here because the expected texts add
        // their own.
        std::string id = succeed(GIT_EXECUTABLE, {"rev-parse", "--short=12", "HEAD"}, source.path());
        return id.substr(0, id.find('\n'));
    }
    // Takes the source folder as a parameter because the second test configures a copy instead of
    // the fixture's own folder. Generator, compiler and make program are passed on explicitly, so
    // that the probe does not depend on what CMake would pick by itself.
    void configure(const std::filesystem::path& from, const std::filesystem::path& build)
    {
        succeed(CMAKE_COMMAND,
                {"-S", from.string(), "-B", build.string(), "-G", CMAKE_GENERATOR, "-DCMAKE_BUILD_TYPE=Release",
                 "-DCMAKE_CXX_COMPILER=" CMAKE_CXX_COMPILER, "-DCMAKE_MAKE_PROGRAM=" CMAKE_MAKE_PROGRAM},
                from);
    }
    // Builds, and says what the probe prints.
    std::string buildAndRun(const std::filesystem::path& build)
    {
        // Only the build step runs here, not configure(), so a new commit has to be noticed by the
        // build itself.
        succeed(CMAKE_COMMAND, {"--build", build.string()}, build);
        return succeed((build / "probe").string(), {}, build);
    }

    // The build tree and the caught output lie outside the source folder, so they do not show up
    // as changes in its repository. Each program run overwrites the stdout and stderr files of the
    // one before.
    testsupport::TempFolder source;
    testsupport::TempFolder build;
    testsupport::TempFolder output;
};

TEST_F(BuildInfoTest, EachBuildNamesTheCommitItIsBuiltFromAndRebuildsOnlyWhenItChanges)
{
    git({"init", "-q"});
    git({"add", "-A"});
    git({"commit", "-q", "-m", "one"});
    configure(source.path(), build.path());
    ASSERT_EQ(buildAndRun(build.path()), "probe (itemload) 7.8.9\ncommit " + head() + "\n");

    // An empty commit changes HEAD and no file, so nothing but the commit id can cause the new
    // text.
    git({"commit", "-q", "--allow-empty", "-m", "two"});
    const std::string second = head();
    EXPECT_EQ(buildAndRun(build.path()), "probe (itemload) 7.8.9\ncommit " + second + "\n") << "without configuring";

    // The time is read before the next build; were the probe linked again, its file would get a
    // later one.
    const auto built = std::filesystem::last_write_time(build / "probe");
    EXPECT_EQ(buildAndRun(build.path()), "probe (itemload) 7.8.9\ncommit " + second + "\n");
    EXPECT_EQ(std::filesystem::last_write_time(build / "probe"), built) << "a build with no new commit links nothing";

    // The untracked file comes first and must leave the id plain; only the edit of the tracked
    // README then adds "-dirty". In the other order the mark would already be there and hide a
    // wrong reaction to notes.txt.
    write(source / "notes.txt", "untracked files change nothing\n");
    EXPECT_EQ(buildAndRun(build.path()), "probe (itemload) 7.8.9\ncommit " + second + "\n");
    write(source / "README", "a change not committed\n");
    EXPECT_EQ(buildAndRun(build.path()), "probe (itemload) 7.8.9\ncommit " + second + "-dirty\n");
}

TEST_F(BuildInfoTest, ASourceWithoutGitOfItsOwnGetsTheVersionAlone)
{
    // Unpacked inside another repository, whose commit is none of its business.
    git({"init", "-q"});
    // Nothing is added first, so this commit holds none of the project's files. It only gives the
    // outer repository a HEAD that a search upwards from the unpacked folder would find.
    git({"commit", "-q", "--allow-empty", "-m", "other"});
    const std::filesystem::path tarball = source / "unpacked";
    for (const char* file : {"CMakeLists.txt", "main.cpp"}) {
        std::filesystem::create_directories(tarball);
        std::filesystem::copy_file(source / file, tarball / file);
    }
    // The copy has no repository of its own, so the expected text ends after the version line,
    // with no commit line.
    configure(tarball, build.path());
    EXPECT_EQ(buildAndRun(build.path()), "probe (itemload) 7.8.9\n");
}

} // namespace
