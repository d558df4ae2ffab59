#include "TempFolder.h"

#include "ui/Application.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// The application object exists only while tests run, so that listing them needs no screen.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { application_ = std::make_unique<ui::TApplication>(argc_, argv_); }
    void TearDown() override { application_.reset(); }

private:
    int argc_ = 1;
    char name_[10] = "app_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<ui::TApplication> application_;
};

} // namespace

int main(int argc, char** argv)
{
    // The user's own connection settings must not point the window elsewhere.
    const testsupport::TempFolder emptyConfiguration;
    ::setenv("XDG_CONFIG_HOME", emptyConfiguration.path().c_str(), 1);
    ::unsetenv("ITEMLOAD_CONNECTION");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);
    return RUN_ALL_TESTS();
}
