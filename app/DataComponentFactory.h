#pragma once
#include "ui/FormBuilder.h"

#include <vector>

namespace ds { class TClientDataSet; }

namespace app {

// Creates the window's non-visual components (connection, item cache, data
// source, provider) from their layout sections. Stored values that live in
// data/ are named in the layout by identifiers.
class DataComponentFactory : public ui::ComponentFactory {
public:
    core::TComponent* create(const ui::LayoutObject& object, ui::TForm& owner) override;
    void resolve(const ui::LayoutObject& object, core::TComponent& created, ui::TForm& owner) override;

    // Opens the datasets the layout stores as active, once every link is set.
    void openStoredDataSets();

private:
    struct StoredDataSet {
        ds::TClientDataSet* dataSet;
        bool hasStoredData; // opens from the stored packet, else empty from its definitions
    };
    std::vector<StoredDataSet> activeDataSets_;
};

} // namespace app
