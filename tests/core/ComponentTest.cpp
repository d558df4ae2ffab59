/*
 * Checks how components own one another: an owner deletes what it owns, a component deleted early
 * leaves its owner, siblings are told of both, and lookup by name stays within one owner. The
 * probes write to a log held by the fixture, so the order of destruction can still be read when
 * the components are gone.
 */
#include "core/Component.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using core::TComponent;

namespace {

using Operation = TComponent::Operation;

// A removed component is being destroyed, so it is known by its address only.
std::uintptr_t address(const TComponent* component)
{
    return reinterpret_cast<std::uintptr_t>(component);
}

// The defaulted comparison lets a test compare a whole list of notices at once, which also catches
// extra notices and a wrong order.
struct Notice {
    std::uintptr_t component;
    Operation operation;
    friend bool operator==(const Notice&, const Notice&) = default;
};

// Writes its destruction into a shared log and keeps the notifications it hears.
class Probe : public TComponent {
public:
    // Only a reference to the log is kept, so the log must outlive the probe.
    Probe(TComponent* owner, std::string name, std::vector<std::string>& log) : TComponent(owner), log_(log)
    {
        SetName(std::move(name));
    }
    // The name is logged before the base destructor runs, so an owner appears in the log ahead of
    // the components it owns.
    ~Probe() override { log_.push_back(Name()); }

    std::vector<Notice> notices;

protected:
    void notification(TComponent* component, Operation operation) override
    {
        notices.push_back({address(component), operation});
    }

private:
    std::vector<std::string>& log_;
};

class ComponentTest : public ::testing::Test {
protected:
    // As a member of the fixture it outlives the components created inside a test body.
    std::vector<std::string> destroyed;
};

TEST_F(ComponentTest, OwnerDeletesWhatItOwnsLastCreatedFirst)
{
    {
        // The inner scope ends the owner's life before the log is checked. The probes are never
        // deleted by hand here, since the owner does that.
        TComponent owner;
        new Probe(&owner, "a", destroyed);
        auto* b = new Probe(&owner, "b", destroyed);
        new Probe(b, "b.child", destroyed);
        new Probe(&owner, "c", destroyed);
        EXPECT_EQ(owner.ComponentCount(), 3u);
        EXPECT_EQ(b->Owner(), &owner);
        EXPECT_TRUE(destroyed.empty());
    }
    // The owner goes backwards through c, b and a; b logs itself and then deletes its own child,
    // before a has its turn.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"c", "b", "b.child", "a"}));
}

TEST_F(ComponentTest, DeletingAnOwnedComponentEarlyDetachesIt)
{
    {
        TComponent owner;
        auto* a = new Probe(&owner, "a", destroyed);
        auto* b = new Probe(&owner, "b", destroyed);
        auto* c = new Probe(&owner, "c", destroyed);

        delete b;

        ASSERT_EQ(owner.ComponentCount(), 2u);
        EXPECT_EQ(owner.Components(0), a);
        EXPECT_EQ(owner.Components(1), c);
        EXPECT_EQ(owner.FindComponent("b"), nullptr);
    }
    // Had b stayed in the owner's list, it would be deleted a second time at the end of the scope.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"b", "c", "a"})); // b only once
}

TEST_F(ComponentTest, SiblingsHearOfInsertionAndRemoval)
{
    TComponent owner;
    auto* a = new Probe(&owner, "a", destroyed);
    auto* b = new Probe(&owner, "b", destroyed);
    EXPECT_EQ(a->notices, (std::vector<Notice>{{address(b), Operation::Insert}}));
    EXPECT_TRUE(b->notices.empty()) << "a component is not told of its own insertion";

    auto* c = new Probe(&owner, "c", destroyed);
    // Drops the notices of insertion, so that the lists compared below hold the removal alone.
    a->notices.clear();
    b->notices.clear();
    c->notices.clear();
    // Taken before the delete, as the pointer must not be used afterwards.
    const std::uintptr_t removed = address(b);
    delete b;

    EXPECT_EQ(a->notices, (std::vector<Notice>{{removed, Operation::Remove}}));
    EXPECT_EQ(c->notices, (std::vector<Notice>{{removed, Operation::Remove}}));
}

TEST_F(ComponentTest, FindComponentIgnoresAsciiLetterCase)
{
    TComponent owner;
    auto* button = new Probe(&owner, "Button1", destroyed);
    auto* dataSet = new Probe(&owner, "cd1", destroyed);
    new Probe(button, "Inner", destroyed);

    EXPECT_EQ(owner.FindComponent("button1"), button);
    EXPECT_EQ(owner.FindComponent("BUTTON1"), button);
    EXPECT_EQ(owner.FindComponent("CD1"), dataSet);
    EXPECT_EQ(owner.FindComponent("Button"), nullptr);
    EXPECT_EQ(owner.FindComponent(""), nullptr);
    EXPECT_EQ(owner.FindComponent("inner"), nullptr) << "only directly owned components are found";
}

} // namespace
