#include "core/ByteCopy.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every length through each way of copying (word moves that overlap, a call), at
// an odd place in a buffer: exactly the bytes asked for, none beside them.
TEST(ByteCopy, CopiesExactlyTheBytesAskedFor)
{
    std::string source(80, '\0');
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = char('A' + i % 50);
    for (std::size_t count = 0; count <= 70; ++count) {
        std::string target(100, '.');
        char* end = core::copyBytes(target.data() + 3, source.data() + 1, count);
        EXPECT_EQ(end, target.data() + 3 + count) << count;
        EXPECT_EQ(target, std::string(3, '.') + source.substr(1, count) + std::string(97 - count, '.')) << count;
    }
}

} // namespace
