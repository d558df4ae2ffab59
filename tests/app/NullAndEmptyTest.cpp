// A null and an empty text are two states, in the database and in the cache,
// whichever load brings them over.
#include "CaseName.h"
#include "WindowFixture.h"

#include "ui/Button.h"

namespace {

// The button is a pointer to a member of the form, so one test body can click a different button
// for each case.
struct LoadCase {
    const char* name;
    ui::TButton* app::TForm1::*button;
};

class NullAndEmpty : public WindowFixture, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(NullAndEmpty, StayApartInTheCache)
{
    // In column order this gives empty text to item_name, item_2, item_5, item_6 and item_8, and
    // null to item_1, item_3 and item_7. The two lists below must match it.
    writeDatabase({item({"A1", "", std::nullopt, "", std::nullopt, "x", "", "", std::nullopt, ""})});
    (form().*GetParam().button)->Click();

    ASSERT_EQ(cache().RecordCount(), 1u);
    cache().First();
    for (const char* name : {"item_name", "item_2", "item_5", "item_6", "item_8"}) {
        EXPECT_FALSE(cache().FieldByName(name).IsNull()) << name;
        EXPECT_EQ(cache().FieldByName(name).AsString(), "") << name;
    }
    for (const char* name : {"item_1", "item_3", "item_7"})
        EXPECT_TRUE(cache().FieldByName(name).IsNull()) << name;
}

INSTANTIATE_TEST_SUITE_P(Loads, NullAndEmpty,
                         ::testing::Values(LoadCase{"row by row", &app::TForm1::Button1},
                                           LoadCase{"in one piece", &app::TForm1::Button5}),
                         [](const ::testing::TestParamInfo<LoadCase>& info) {
                             // Test names may not hold spaces, so the case's text goes through
                             // caseName together with its index.
                             return testsupport::caseName(info.index, info.param.name);
                         });

} // namespace
