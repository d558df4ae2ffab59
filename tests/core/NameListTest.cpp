#include "core/NameList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);

// A list whose items are the names' positions, so that a lookup tells which entry it found.
class PositionList {
public:
    explicit PositionList(const std::vector<std::string>& names) : names_(names)
    {
        for (std::size_t i = 0; i < names_.size(); ++i)
            add(i);
    }
    void add(std::size_t position)
    {
        positions_.push_back(position);
        list_.add(names_[position], &positions_.back());
    }
    std::size_t find(std::string_view name) const
    {
        const std::size_t* found = list_.find(name);
        return found ? *found : kAbsent;
    }
    void clear()
    {
        list_.clear();
        positions_.clear();
    }

private:
    const std::vector<std::string>& names_;
    std::deque<std::size_t> positions_; // stay where they are as more are added
    core::NameList<const std::size_t> list_;
};

TEST(NameList, FindsNamesRegardlessOfLetterCaseOnly)
{
    const std::vector<std::string> names = {"item_no", "item_name", "item_1", "ITEM_2", "Item_Description_Long",
                                            "a", "", "@[`{", "naïve"};
    const PositionList list(names);

    struct Case {
        const char* name;
        std::size_t expected;
    };
    const Case cases[] = {
        {"item_no", 0},     {"ITEM_NO", 0},      {"item_name", 1},  {"Item_Name", 1},
        {"item_1", 2},      {"item_2", 3},       {"item_3", kAbsent},
        {"item_description_long", 4},            {"item_description_lonG", 4},
        {"item_description_lone", kAbsent},
        {"A", 5},           {"", 6},             {"@[`{", 7},       {"`{@[", kAbsent},
        {"NAÏVE", kAbsent},                      {"NAïVE", 8},      {"item_n", kAbsent},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.find(c.name), c.expected) << '"' << c.name << '"';
}

TEST(NameList, KeepsTheFirstOfEqualNamesAndTellsApartNamesThatShareTheirStart)
{
    const std::vector<std::string> names = {"Amount", "item_name_a", "AMOUNT", "item_name_b", "item_name_A"};
    const PositionList list(names);
    EXPECT_EQ(list.find("amount"), 0u);
    EXPECT_EQ(list.find("ITEM_NAME_A"), 1u);
    EXPECT_EQ(list.find("item_name_b"), 3u);
    EXPECT_EQ(list.find("item_name_c"), kAbsent);
}

TEST(NameList, NamesLookedUpInTheirOrderAreFoundAsAnyOthers)
{
    // The quick way through the entry after the last one found must not hide the first of equal names.
    const std::vector<std::string> names = {"a", "B", "b", "c", "C"};
    const PositionList list(names);
    const struct {
        const char* name;
        std::size_t expected;
    } lookups[] = {{"a", 0}, {"B", 1}, {"b", 1}, {"c", 3}, {"C", 3}, {"a", 0}, {"B", 1}, {"c", 3}, {"d", kAbsent},
                   {"C", 3}, {"x", kAbsent}, {"a", 0}};
    for (const auto& lookup : lookups)
        EXPECT_EQ(list.find(lookup.name), lookup.expected) << lookup.name;
}

TEST(NameList, FindsEveryOneOfManyNamesAndNothingOnceCleared)
{
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i)
        names.push_back("column_" + std::to_string(i));
    PositionList list(names);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(list.find("COLUMN_" + std::to_string(i)), i);
    EXPECT_EQ(list.find("column_300"), kAbsent);

    list.clear();
    EXPECT_EQ(list.find("column_0"), kAbsent) << "the name tried first before the clear is gone too";
    EXPECT_EQ(list.find("column_1"), kAbsent);
    list.add(7);
    EXPECT_EQ(list.find("column_7"), 7u);
}


// Looked up again and again in an order of their own, names of every length
// (each way of comparing them) are found as at first: also right after one of the
// same length that differs in a single byte, in letter case only, or not at all,
// and after more names were added.
TEST(NameList, NamesLookedUpInAnOrderOfTheirOwnAreFoundEveryTime)
{
    std::vector<std::string> names = {"",       "a",       "ab",      "abc",      "abcd",     "abcde",
                                      "item_1", "item_2",  "item_no", "item_nam", "item_name", "item_description",
                                      "item_description_long_one", "ITEM_1", "Item_No", "item_description2",
                                      "item_description4"};
    names.reserve(names.size() + 2); // the views of the two added later stay valid
    PositionList list(names);
    const struct {
        const char* name;
        std::size_t expected;
    } order[] = {{"item_no", 8},
                 {"item_2", 7},
                 {"item_1", 6},
                 {"abcd", 4},
                 {"abcdf", kAbsent}, // its last byte differs from the name tried first, then its first
                 {"xbcde", kAbsent},
                 {"abcde", 5},
                 {"item_name", 10},
                 {"item_nam", 9},
                 {"item_namf", kAbsent},
                 {"xtem_name", kAbsent},
                 {"ITEM_NAME", 10},
                 {"", 0},
                 {"abc", 3},
                 {"ab", 2},
                 {"a", 1},
                 {"item_description", 11},
                 {"item_descriptioN", 11},
                 {"item_descriptioz", kAbsent},
                 {"item_description2", 15},
                 {"item_description3", kAbsent},
                 {"item_description4", 16},
                 {"item_description_long_one", 12},
                 {"item_description_long_onf", kAbsent},
                 {"Item_No", 8},
                 {"ITEM_1", 6},
                 {"item_3", kAbsent}};
    const auto lookAll = [&](int round) {
        for (const auto& lookup : order) {
            const std::size_t added = std::find(names.begin(), names.end(), lookup.name) - names.begin();
            const std::size_t expected = lookup.expected == kAbsent && added < names.size() ? added : lookup.expected;
            EXPECT_EQ(list.find(lookup.name), expected) << lookup.name << " in round " << round;
        }
    };
    for (int round = 0; round < 3; ++round)
        lookAll(round);
    names.push_back("item_3");
    names.push_back("abcdf");
    list.add(17);
    list.add(18);
    for (int round = 3; round < 5; ++round)
        lookAll(round);
    EXPECT_EQ(list.find("item_3"), 17u);
    EXPECT_EQ(list.find("abcdf"), 18u);
}

} // namespace
