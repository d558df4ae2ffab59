#pragma once
#include "LayoutReader.h"

#include <string>

namespace ui {

// Reads the values of one layout object, naming the object and the line in its errors.
class SettingReader {
public:
    explicit SettingReader(const LayoutObject& object) : object_(object) {}

    int integer(const std::string& property, const LayoutValue& value) const;
    const std::string& text(const std::string& property, const LayoutValue& value) const;
    const std::string& identifier(const std::string& property, const LayoutValue& value) const;
    bool boolean(const std::string& property, const LayoutValue& value) const; // true or false

    [[noreturn]] void unknown(const std::string& property, const LayoutValue& value) const;
    [[noreturn]] void fail(const std::string& property, const LayoutValue& value, const std::string& problem) const;

private:
    std::string described() const;

    const LayoutObject& object_;
};

} // namespace ui
