#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// Ownership tree: a component created with an owner is deleted by that owner's
// destructor, unless the code that made it deletes it earlier (which detaches it).
// Components that refer to each other hear of a deletion through notification().
class TComponent {
public:
    enum class Operation { Insert, Remove };

    explicit TComponent(TComponent* owner = nullptr);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    std::size_t ComponentCount() const { return owned_.size(); }
    TComponent* Components(std::size_t index) const { return owned_.at(index); }
    TComponent* FindComponent(std::string_view name) const;

protected:
    // Called on every component of the owner when a sibling is inserted or removed,
    // so that references to a deleted component can be cleared.
    virtual void notification(TComponent* component, Operation operation);

private:
    void insertOwned(TComponent* component);
    void removeOwned(TComponent* component);

    TComponent* owner_ = nullptr;
    std::string name_;
    std::vector<TComponent*> owned_;
};

} // namespace core
