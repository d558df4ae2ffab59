#pragma once

namespace core { class TComponent; }
namespace ado { class TADOConnection; }
namespace ds { class TClientDataSet; }
namespace ui { class TApplication; class TEdit; }

namespace actions {

// What the actions of the main window work on. Temporary objects an action
// makes are owned by `owner`, so that whatever an action does not release
// itself goes when the window goes.
struct ItemWindow {
    core::TComponent& owner;
    ado::TADOConnection& connection;
    ds::TClientDataSet& cache;
    ui::TEdit& status;
    ui::TApplication& application;
};

} // namespace actions
