/*
 * Checks which events a data link receives from a dataset it reaches through a data source, and
 * that the three objects can be detached or destroyed in different orders. The fixture opens a
 * one-column dataset and wires dataset, source and link together; the link records what it is told
 * in `changes`, and `events()` gives the kinds in order. Tests clear that record before an
 * operation, so that the expected list holds just the events that follow. The lifetime tests build
 * their own objects, since they decide when each one dies.
 */
#include "DataSetTestSupport.h"

#include "dataset/ClientDataSet.h"
#include "dataset/DataSource.h"

#include <algorithm>
#include <array>
#include <memory>

using namespace ds;
using core::Variant;
using dstest::RecordingLink;
using E = DataEvent;

namespace {

class DataLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dataSet.FieldDefs() = {{"v", FieldType::WideString}};
        dataSet.CreateDataSet();
        source.SetDataSet(&dataSet);
        link.SetDataSource(&source);
        // Wiring up an open dataset may already have been recorded; a test starts from an empty
        // record.
        link.changes.clear();
    }

    void appendRow(const char* text)
    {
        dataSet.Append();
        dataSet.FieldByName("v").SetValue(Variant::unicode(text));
        dataSet.Post();
    }

    TClientDataSet dataSet;
    TDataSource source;
    RecordingLink link;
};

TEST_F(DataLinkTest, LinkSeesTheDataSetThroughItsSource)
{
    EXPECT_EQ(link.DataSource(), &source);
    EXPECT_EQ(link.DataSet(), &dataSet);
    EXPECT_TRUE(link.Active());
    dataSet.Close();
    EXPECT_FALSE(link.Active());
    EXPECT_EQ(link.events(), (std::vector<E>{E::ActiveChanged}));
}

TEST_F(DataLinkTest, EachOperationReportsWhatChanged)
{
    appendRow("a");
    EXPECT_EQ(link.events(),
              (std::vector<E>{E::RowInserted, E::StateChanged, E::RecordChanged, E::RecordChanged, E::StateChanged}));
    EXPECT_EQ(link.changes[0].row, 0u);

    appendRow("b");
    link.changes.clear();
    dataSet.First();
    EXPECT_EQ(link.events(), (std::vector<E>{E::Scrolled}));
    EXPECT_EQ(link.changes[0].row, 0u);

    link.changes.clear();
    dataSet.Edit();
    dataSet.Cancel();
    EXPECT_EQ(link.events(), (std::vector<E>{E::StateChanged, E::RecordChanged, E::StateChanged}));

    link.changes.clear();
    // Unlike the cancelled edit above, which keeps its row and reports RecordChanged, a cancelled
    // insert takes its row away again and reports RowDeleted.
    dataSet.Insert();
    dataSet.Cancel();
    EXPECT_EQ(link.events(), (std::vector<E>{E::RowInserted, E::StateChanged, E::RowDeleted, E::StateChanged}));

    link.changes.clear();
    // "a" and "b" are rows 0 and 1, so Last scrolls to row 1 and the delete, the second event,
    // names row 1.
    dataSet.Last();
    dataSet.Delete();
    EXPECT_EQ(link.events(), (std::vector<E>{E::Scrolled, E::RowDeleted}));
    EXPECT_EQ(link.changes[1].row, 1u);

    link.changes.clear();
    dataSet.EmptyDataSet();
    EXPECT_EQ(link.events(), (std::vector<E>{E::DataSetChanged}));

    link.changes.clear();
    // The dataset is still open here, so the new packet closes and reopens it: two ActiveChanged,
    // then DataSetChanged.
    dataSet.SetData(dstest::packetOf({{"w", FieldType::Integer}}, {}));
    EXPECT_EQ(link.events(), (std::vector<E>{E::ActiveChanged, E::ActiveChanged, E::DataSetChanged}));
}

TEST_F(DataLinkTest, SuspendedUpdatesNestAndEndWithOneDataSetChanged)
{
    // Suspension is counted: after two disables, the first enable must still leave the link
    // without events.
    dataSet.DisableControls();
    dataSet.DisableControls();
    EXPECT_TRUE(dataSet.ControlsDisabled());
    appendRow("a");
    dataSet.EmptyDataSet();
    appendRow("b");
    dataSet.Append(); // a row still being filled
    dataSet.SetData(dstest::packetOf({{"w", FieldType::Integer}}, {{Variant::integer(1)}}));
    dataSet.EnableControls();
    EXPECT_TRUE(dataSet.ControlsDisabled());
    EXPECT_TRUE(link.changes.empty());

    dataSet.EnableControls();
    EXPECT_FALSE(dataSet.ControlsDisabled());
    EXPECT_EQ(link.events(), (std::vector<E>{E::DataSetChanged}));

    // Even when nothing changed, the last resumption shows the dataset anew.
    link.changes.clear();
    dataSet.DisableControls();
    dataSet.EnableControls();
    dataSet.EnableControls(); // one too many: nothing to resume
    EXPECT_EQ(link.events(), (std::vector<E>{E::DataSetChanged}));
}

TEST_F(DataLinkTest, SourceMovedToAnotherDataSetTakesItsLinksAlong)
{
    // This dataset dies at the end of the test body, before the fixture's source, so the source
    // has to survive losing it.
    TClientDataSet other;
    other.FieldDefs() = {{"v", FieldType::Integer}};
    other.CreateDataSet();
    source.SetDataSet(&other);
    EXPECT_EQ(link.events(), (std::vector<E>{E::ActiveChanged}));
    EXPECT_EQ(link.DataSet(), &other);

    link.changes.clear();
    // appendRow writes to the fixture's dataset, which the source has just left.
    appendRow("not seen");
    EXPECT_TRUE(link.changes.empty());
    other.Append();
    EXPECT_EQ(link.count(E::RowInserted), 1u);

    link.SetDataSource(nullptr);
    // Cleared after the detachment, which may itself be recorded. The Cancel that follows drops a
    // pending row and would be reported to a link still attached.
    link.changes.clear();
    other.Cancel();
    EXPECT_TRUE(link.changes.empty());
}

// Dataset, source and link deleted in every order: each side lets go of the other.
TEST(DataLinkLifetimeTest, AnyDestructionOrderLeavesNoDanglingPointer)
{
    // next_permutation visits all 3! = 6 orders only when it starts from the sorted one.
    std::array<int, 3> order = {0, 1, 2};
    do {
        auto dataSet = std::make_unique<TClientDataSet>();
        dataSet->FieldDefs() = {{"v", FieldType::Integer}};
        dataSet->CreateDataSet();
        auto source = std::make_unique<TDataSource>();
        auto link = std::make_unique<RecordingLink>();
        source->SetDataSet(dataSet.get());
        link->SetDataSource(source.get());

        for (int which : order) {
            if (which == 0)
                dataSet.reset();
            if (which == 1)
                source.reset();
            if (which == 2)
                link.reset();
            // What is left must still be usable.
            if (dataSet) {
                // These calls notify whatever is still attached, so a pointer kept to a destroyed
                // source or link would be used here.
                dataSet->Append();
                dataSet->Post();
                dataSet->EmptyDataSet();
            }
            if (source && !dataSet) {
                EXPECT_EQ(source->DataSet(), nullptr);
            }
            if (link) {
                EXPECT_EQ(link->DataSource(), source.get());
                EXPECT_EQ(link->DataSet(), source && dataSet ? dataSet.get() : nullptr);
                EXPECT_EQ(link->Active(), source && dataSet);
            }
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(DataLinkLifetimeTest, OwnerTakesItsComponentsAlong)
{
    // Declared outside the block and without an owner, so the link outlives the dataset and source
    // that the owner deletes.
    RecordingLink link;
    {
        core::TComponent owner;
        auto* dataSet = new TClientDataSet(&owner);
        auto* source = new TDataSource(&owner);
        dataSet->FieldDefs() = {{"v", FieldType::Integer}};
        dataSet->CreateDataSet();
        source->SetDataSet(dataSet);
        link.SetDataSource(source);
        link.changes.clear();
    }
    EXPECT_EQ(link.DataSource(), nullptr);
    EXPECT_FALSE(link.Active());
    EXPECT_GE(link.count(E::ActiveChanged), 1u);
}

} // namespace
