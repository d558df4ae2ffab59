#include "core/NameList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(NameList, FindsNamesRegardlessOfLetterCaseOnly)
{
    const std::vector<std::string> names = {"item_no", "item_name", "item_1", "ITEM_2", "Item_Description_Long",
                                            "a", "", "@[`{", "naïve"};
    core::NameList list;
    for (const std::string& name : names)
        list.add(name);

    struct Case {
        const char* name;
        std::size_t expected;
    };
    const Case cases[] = {
        {"item_no", 0},     {"ITEM_NO", 0},      {"item_name", 1},  {"Item_Name", 1},
        {"item_1", 2},      {"item_2", 3},       {"item_3", core::NameList::npos},
        {"item_description_long", 4},            {"item_description_lonG", 4},
        {"item_description_lone", core::NameList::npos},
        {"A", 5},           {"", 6},             {"@[`{", 7},       {"`{@[", core::NameList::npos},
        {"NAÏVE", core::NameList::npos},         {"NAïVE", 8},      {"item_n", core::NameList::npos},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.find(c.name), c.expected) << '"' << c.name << '"';
}

} // namespace
