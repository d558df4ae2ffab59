#pragma once
// Invariants that code relies on, stated where it relies on them.
//
// ITEMLOAD_ASSERT checks what a fast path takes for granted (a bound it does not
// check per value, say). It is on in debug builds and in every sanitizer build,
// whatever NDEBUG says (the sanitizer preset is an optimised build), and costs
// nothing elsewhere.
//
// ITEMLOAD_CHECK is on in every build, for rules whose breach would corrupt
// memory silently and whose check costs nothing measurable where it stands.
//
// Either one, when broken, names the condition and where it stands on stderr and aborts.

#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
#define ITEMLOAD_CHECKED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define ITEMLOAD_CHECKED_BUILD 1
#endif
#endif
#ifndef ITEMLOAD_CHECKED_BUILD
#define ITEMLOAD_CHECKED_BUILD 0
#endif

namespace core {
[[noreturn]] [[gnu::cold]] void invariantBroken(const char* condition, const char* file, int line) noexcept;
} // namespace core

#define ITEMLOAD_CHECK(condition)                                                                                      \
    ((condition) ? static_cast<void>(0) : ::core::invariantBroken(#condition, __FILE__, __LINE__))

#if ITEMLOAD_CHECKED_BUILD
#define ITEMLOAD_ASSERT(condition) ITEMLOAD_CHECK(condition)
#else
#define ITEMLOAD_ASSERT(condition) static_cast<void>(0)
#endif
