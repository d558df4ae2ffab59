/*
 * Checks a list that maps names to the position at which they were added, ignoring the case of
 * ASCII letters. Names are added first and then looked up; a name that is absent gives npos, and
 * of equal names the first one answers. Since results may depend on the lookup before, the order
 * of lookups is tested as well.
 */
#include "core/NameList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(NameList, FindsNamesRegardlessOfLetterCaseOnly)
{
    // In ASCII, '@' and '`' differ by the same single bit as a capital and its small letter, and
    // so do '[' and '{'. Folding that bit in every byte would make "@[`{" and "`{@[" equal, which
    // the cases below rule out.
    const std::vector<std::string> names = {"item_no", "item_name", "item_1", "ITEM_2", "Item_Description_Long",
                                            "a", "", "@[`{", "naïve"};
    core::NameList list;
    for (const std::string& name : names)
        list.add(name);

    struct Case {
        const char* name;
        std::size_t expected;
    };
    // Bytes outside ASCII are compared as they are: "NAïVE" finds entry 8, but the capital Ï makes
    // another name.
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

TEST(NameList, KeepsTheFirstOfEqualNamesAndTellsApartNamesThatShareTheirStart)
{
    // A repeated name still takes up a position: "AMOUNT" is never the answer, yet it holds 2, so
    // "item_name_b" is at 3.
    const std::vector<std::string> names = {"Amount", "item_name_a", "AMOUNT", "item_name_b", "item_name_A"};
    core::NameList list;
    for (const std::string& name : names)
        list.add(name);
    EXPECT_EQ(list.find("amount"), 0u);
    EXPECT_EQ(list.find("ITEM_NAME_A"), 1u);
    EXPECT_EQ(list.find("item_name_b"), 3u);
    EXPECT_EQ(list.find("item_name_c"), core::NameList::npos);
}

TEST(NameList, NamesLookedUpInTheirOrderAreFoundAsAnyOthers)
{
    // The quick way through the entry after the last one found must not hide the first of equal names.
    const std::vector<std::string> names = {"a", "B", "b", "c", "C"};
    core::NameList list;
    for (const std::string& name : names)
        list.add(name);
    // After "B" is found at 1, the following entry, 2, matches "b" as well, but the answer must
    // remain 1. The same holds for "C" after "c" at 3. Misses and jumps back are mixed in between.
    const struct {
        const char* name;
        std::size_t expected;
    } lookups[] = {{"a", 0}, {"B", 1}, {"b", 1}, {"c", 3}, {"C", 3}, {"a", 0}, {"B", 1}, {"c", 3}, {"d", core::NameList::npos},
                   {"C", 3}, {"x", core::NameList::npos}, {"a", 0}};
    for (const auto& lookup : lookups)
        EXPECT_EQ(list.find(lookup.name), lookup.expected) << lookup.name;
}

TEST(NameList, FindsEveryOneOfManyNamesAndNothingOnceCleared)
{
    std::vector<std::string> names;
    // So many names with one common start make the list tell them apart by their last characters.
    for (int i = 0; i < 300; ++i)
        names.push_back("column_" + std::to_string(i));
    core::NameList list;
    for (const std::string& name : names)
        list.add(name);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(list.find("COLUMN_" + std::to_string(i)), i);
    EXPECT_EQ(list.find("column_300"), core::NameList::npos);

    list.clear();
    EXPECT_EQ(list.find("column_1"), core::NameList::npos);
    // Positions start again at 0 after clearing, whatever the name's place was before.
    list.add(names[7]);
    EXPECT_EQ(list.find("column_7"), 0u);
}

} // namespace
