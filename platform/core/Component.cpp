/*
 * Keeps an owner's list of children in step with their lifetimes: construction appends a component
 * to its owner, destruction takes it out, and both tell the siblings. Destroying an owner deletes
 * its children through that same detaching path.
 */
#include "Component.h"

#include "AsciiCase.h"

#include <algorithm>

namespace core {

TComponent::TComponent(TComponent* owner) : owner_(owner)
{
    if (owner_)
        owner_->insertOwned(this);
}

TComponent::~TComponent()
{
    // Owned components go last-created first, as their creators may depend on earlier ones.
    while (!owned_.empty()) {
        TComponent* last = owned_.back();
        delete last; // its destructor detaches it from owned_
    }
    if (owner_)
        owner_->removeOwned(this);
}

TComponent* TComponent::FindComponent(std::string_view name) const
{
    for (TComponent* c : owned_)
        if (sameTextAscii(c->name_, name))
            return c;
    return nullptr;
}

void TComponent::notification(TComponent*, Operation) {}

void TComponent::insertOwned(TComponent* component)
{
    // Called from the base constructor, so the newcomer's derived part does not exist yet and its
    // name is still empty.
    owned_.push_back(component);
    for (TComponent* c : owned_)
        if (c != component)
            c->notification(component, Operation::Insert);
}

void TComponent::removeOwned(TComponent* component)
{
    owned_.erase(std::remove(owned_.begin(), owned_.end(), component), owned_.end());
    // The derived part is already destroyed here; siblings may compare the pointer but not use the
    // object.
    component->owner_ = nullptr;
    for (TComponent* c : owned_)
        c->notification(component, Operation::Remove);
}

} // namespace core
