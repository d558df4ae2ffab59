#pragma once
#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport {

// Sets (or with nullopt clears) an environment variable for the scope, then puts back what was there.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* previous = std::getenv(name))
            previous_ = previous;
        set(value);
    }
    ~EnvironmentVariable() { set(previous_); }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    void set(const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name_, value->c_str(), 1);
        else
            ::unsetenv(name_);
    }

    const char* name_;
    std::optional<std::string> previous_;
};

} // namespace testsupport
