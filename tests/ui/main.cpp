/*
 * Runs the tests, then destroys the application object before main returns.
 */
#include "TestApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    uitest::setCommandLine(argc, argv);
    const int result = RUN_ALL_TESTS();
    uitest::shutDownApplication();
    return result;
}
