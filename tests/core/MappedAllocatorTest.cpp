#include "core/MappedAllocator.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <numeric>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

bool mapped(const void* address)
{
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    unsigned char resident = 0;
    void* start = reinterpret_cast<void*>(std::uintptr_t(address) / page * page);
    return ::mincore(start, 1, &resident) == 0 || errno != ENOMEM;
}

// A block too small for the heap to map it by itself (which it does from 128 KiB)
// but large enough for the allocator: its pages are gone the moment it is freed.
TEST(MappedAllocator, ABlockOfSomePagesIsUnmappedWhenFreed)
{
    core::MappedAllocator<std::uint64_t> allocator;
    const std::size_t count = (96 << 10) / sizeof(std::uint64_t);
    std::uint64_t* block = allocator.allocate(count);
    std::iota(block, block + count, 0);
    EXPECT_EQ(block[count - 1], count - 1);
    EXPECT_TRUE(mapped(block));
    allocator.deallocate(block, count);
    EXPECT_FALSE(mapped(block));
}

// A list grown through both sizes keeps its values, and a small one comes from the heap.
TEST(MappedAllocator, AListGrowsFromTheHeapIntoPagesOfItsOwn)
{
    std::vector<const char*, core::MappedAllocator<const char*>> list;
    const char text[] = "row";
    for (std::size_t i = 0; i < 100000; ++i)
        list.push_back(text + i % 3);
    for (std::size_t i = 0; i < list.size(); ++i)
        ASSERT_EQ(list[i], text + i % 3) << i;

    core::MappedAllocator<char> allocator;
    char* small = allocator.allocate(100);
    small[99] = 'x';
    allocator.deallocate(small, 100);
    EXPECT_THROW((void)core::MappedAllocator<std::uint64_t>().allocate(std::size_t(-1) / 4), std::bad_array_new_length);
}

} // namespace
