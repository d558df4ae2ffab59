#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ado {

// Lines of text, such as a query's SQL.
class TStrings {
public:
    void Clear() { lines_.clear(); }
    void Add(std::string_view line) { lines_.emplace_back(line); }
    std::size_t Count() const { return lines_.size(); }
    const std::string& operator[](std::size_t index) const { return lines_.at(index); }

    // The lines joined with "\n".
    std::string Text() const
    {
        std::string text;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (i > 0)
                text.push_back('\n');
            text += lines_[i];
        }
        return text;
    }

private:
    std::vector<std::string> lines_;
};

} // namespace ado
