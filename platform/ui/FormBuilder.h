#pragma once
#include "LayoutReader.h"

#include <functional>
#include <map>
#include <string>

namespace core { class TComponent; }

namespace ui {

class TForm;

// Click handlers by the names a layout gives them.
using HandlerTable = std::map<std::string, std::function<void(core::TComponent*)>, std::less<>>;

// Makes the components of a layout that are not controls of this library.
class ComponentFactory {
public:
    virtual ~ComponentFactory() = default;
    // A new component owned by `owner`, set up from the object's settings;
    // nullptr when the class is not one this factory knows.
    virtual core::TComponent* create(const LayoutObject& object, TForm& owner) = 0;
    // Second pass, once every component exists and has its name: settings
    // that refer to other components.
    virtual void resolve(const LayoutObject& object, core::TComponent& created, TForm& owner) = 0;
};

// Applies the layout's form settings (Caption, Left, Top, Width, Height,
// Font.Name, Font.Height) to `form`, creates its components in stored order
// (TButton, TEdit and TDBGrid itself, any other class through `nonVisual`),
// names them, then sets the references between them and the tab order.
// Throws ELayoutError for an unknown class, setting or handler, or a value of
// the wrong kind.
void buildForm(TForm& form, const Layout& layout, const HandlerTable& handlers, ComponentFactory& nonVisual);

} // namespace ui
