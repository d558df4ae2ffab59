#include "CommandLine.h"

#include <charconv>
#include <limits>
#include <string>

namespace gendb {
namespace {

template <typename Number>
Number parseNumber(std::string_view option, std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()
        || value > std::numeric_limits<Number>::max())
        throw UsageError(std::string(option) + " needs a whole number, not '" + std::string(text) + "'");
    return static_cast<Number>(value);
}

} // namespace

GenDbCommand parseCommandLine(const std::vector<std::string_view>& arguments)
{
    GenDbCommand command;
    bool haveFile = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--") {
                optionsEnded = true;
                continue;
            }
            // "--rows=N" as well as "--rows N".
            std::string_view name = argument;
            std::string_view value;
            bool haveValue = false;
            if (const auto equals = argument.find('='); equals != std::string_view::npos) {
                name = argument.substr(0, equals);
                value = argument.substr(equals + 1);
                haveValue = true;
            }
            auto takeValue = [&]() {
                if (haveValue)
                    return value;
                if (i + 1 >= arguments.size())
                    throw UsageError(std::string(name) + " needs a value");
                return arguments[++i];
            };
            auto refuseValue = [&]() {
                if (haveValue)
                    throw UsageError(std::string(name) + " takes no value");
            };
            if (name == "--rows")
                command.rows = parseNumber<std::size_t>(name, takeValue());
            else if (name == "--seed")
                command.seed = parseNumber<std::uint64_t>(name, takeValue());
            else if (name == "--force") {
                refuseValue();
                command.overwrite = Overwrite::Yes;
            } else if (name == "--help" || name == "-h") {
                refuseValue();
                command.showHelp = true;
            } else
                throw UsageError("unknown option '" + std::string(argument) + "'");
            continue;
        }
        if (haveFile)
            throw UsageError("only one FILE may be given");
        if (argument.empty())
            throw UsageError("FILE must not be empty");
        command.file = std::filesystem::path(argument);
        haveFile = true;
    }
    return command;
}

std::string_view usageText()
{
    return "Usage: itemload-gendb [--rows N] [--seed S] [--force] [FILE]\n"
           "Writes an item database (table bas_item_master) of N generated items to FILE.\n"
           "\n"
           "  --rows N   number of items (default 1000)\n"
           "  --seed S   seed of the generated values; the same seed gives the same items (default 1)\n"
           "  --force    replace FILE if it already exists\n"
           "  --help     show this help\n"
           "  FILE       the database file to write (default db1.mdb in the current folder)\n";
}

} // namespace gendb
