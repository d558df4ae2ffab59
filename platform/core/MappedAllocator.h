#pragma once
#include <cstddef>
#include <new>
#include <sys/mman.h>

namespace core {

// An allocator for a large list that lives a short while beside other large
// memory: its blocks of a few pages or more are mapped for it and unmapped the
// moment they are freed. The heap would keep them, resident, in the arena of the
// thread that made them, where what replaces the list cannot reuse them.
template <class T>
class MappedAllocator {
public:
    using value_type = T;

    // Smaller blocks come from the heap, where they cost no system call.
    static constexpr std::size_t kLeastMappedBytes = std::size_t(64) << 10;

    MappedAllocator() = default;
    template <class U>
    MappedAllocator(const MappedAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        if (count > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        const std::size_t bytes = count * sizeof(T);
        if (bytes < kLeastMappedBytes)
            return static_cast<T*>(::operator new(bytes));
        void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<T*>(mapped);
    }

    void deallocate(T* block, std::size_t count) noexcept
    {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < kLeastMappedBytes)
            ::operator delete(block);
        else
            ::munmap(block, bytes);
    }

    template <class U>
    bool operator==(const MappedAllocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace core
