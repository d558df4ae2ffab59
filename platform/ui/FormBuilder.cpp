/*
 * Builds a window's components from a parsed layout in two passes. The first creates each
 * component, applies its own settings and names it; the second resolves references between
 * components, so a grid may name a data source that comes later in the layout. Bounds and font
 * settings are gathered over an object's properties and applied once at its end, which makes their
 * order in the layout irrelevant. The tab order is chained last.
 */
#include "FormBuilder.h"

#include "Button.h"
#include "DBGrid.h"
#include "Edit.h"
#include "Form.h"
#include "LayoutSettings.h"

#include "dataset/DataSource.h"

#include <QWidget>

#include <limits>
#include <optional>

namespace ui {
namespace {

constexpr int kDefaultFontHeight = -11;
constexpr const char* kDefaultFontName = "MS Sans Serif";

struct Bounds {
    std::optional<int> left, top, width, height;

    // Returns false for a property that is not a bound, which lets the caller offer it to the next
    // reader.
    bool read(const SettingReader& reader, const std::string& property, const LayoutValue& value)
    {
        std::optional<int>* target = property == "Left"    ? &left
                                     : property == "Top"    ? &top
                                     : property == "Width"  ? &width
                                     : property == "Height" ? &height
                                                            : nullptr;
        if (!target)
            return false;
        *target = reader.integer(property, value);
        return true;
    }
    template <class Target>
    void applyTo(Target& target, int defaultLeft, int defaultTop, int defaultWidth, int defaultHeight) const
    {
        // Sides that were not given keep the caller's defaults: with just Width = 120, a control
        // keeps its present left, top and height. With none given, SetBounds is not called at all.
        if (left || top || width || height)
            target.SetBounds(left.value_or(defaultLeft), top.value_or(defaultTop), width.value_or(defaultWidth),
                             height.value_or(defaultHeight));
    }
};

// Collects the two parts of a font whose property names share a prefix, so "TitleFont." matches
// "TitleFont.Name" and "TitleFont.Height".
class FontSettings {
public:
    explicit FontSettings(std::string prefix) : prefix_(std::move(prefix)) {}

    bool read(const SettingReader& reader, const std::string& property, const LayoutValue& value)
    {
        if (property == prefix_ + "Name")
            name_ = reader.text(property, value);
        else if (property == prefix_ + "Height")
            height_ = reader.integer(property, value);
        else
            return false;
        return true;
    }
    // One part is enough; the other comes from the defaults. A lone height of -13 gives "MS Sans
    // Serif" at -13. When neither was set, callers leave the font alone.
    bool given() const { return name_ || height_; }
    std::string family() const { return name_.value_or(kDefaultFontName); }
    // The sign is kept; designFont turns -11 into 11 pixels.
    int pixelHeight() const { return height_.value_or(kDefaultFontHeight); }

private:
    std::string prefix_; // "Font." or "TitleFont."
    std::optional<std::string> name_;
    std::optional<int> height_;
};

void applyFormSettings(TForm& form, const LayoutObject& object)
{
    const SettingReader reader(object);
    Bounds bounds;
    FontSettings font("Font.");
    // Each reader claims the properties it knows, and what nobody claims ends in reader.unknown.
    for (const auto& [property, value] : object.properties) {
        if (bounds.read(reader, property, value) || font.read(reader, property, value))
            continue;
        if (property == "Caption")
            form.SetCaption(reader.text(property, value));
        else
            reader.unknown(property, value);
    }
    const QWidget* window = form.widget();
    bounds.applyTo(form, window->x(), window->y(), window->width(), window->height());
    if (font.given())
        form.SetFont(font.family(), font.pixelHeight());
}

// Settings every control has; false when `property` is none of them.
bool readControlSetting(TControl& control, Bounds& bounds, const SettingReader& reader, const std::string& property,
                        const LayoutValue& value)
{
    if (bounds.read(reader, property, value))
        return true;
    if (property == "TabOrder") {
        // Just stored on the control; the focus chain is made by ApplyTabOrder once all controls
        // exist.
        control.SetTabOrder(reader.integer(property, value));
        return true;
    }
    return false;
}

void applyBounds(TControl& control, const Bounds& bounds)
{
    bounds.applyTo(control, control.Left(), control.Top(), control.Width(), control.Height());
}

TButton* createButton(TForm& form, const LayoutObject& object, const HandlerTable& handlers)
{
    // The form is passed as the owner, and nothing here deletes the button.
    auto* button = new TButton(form);
    const SettingReader reader(object);
    Bounds bounds;
    for (const auto& [property, value] : object.properties) {
        if (readControlSetting(*button, bounds, reader, property, value))
            continue;
        if (property == "Caption") {
            button->SetCaption(reader.text(property, value));
        } else if (property == "OnClick") {
            const std::string& handlerName = reader.identifier(property, value);
            // The layout holds a handler's name, and the table maps it to the callable. A name
            // without an entry is reported with the line of its value.
            const auto handler = handlers.find(handlerName);
            if (handler == handlers.end())
                throwLayoutError(value.line, "handler '" + handlerName + "' not found");
            button->OnClick = handler->second;
        } else {
            reader.unknown(property, value);
        }
    }
    applyBounds(*button, bounds);
    return button;
}

TEdit* createEdit(TForm& form, const LayoutObject& object)
{
    auto* edit = new TEdit(form);
    const SettingReader reader(object);
    Bounds bounds;
    for (const auto& [property, value] : object.properties) {
        if (readControlSetting(*edit, bounds, reader, property, value))
            continue;
        // The explicit string_view picks the UTF-8 overload of SetText over the one for
        // core::Variant.
        if (property == "Text")
            edit->SetText(std::string_view(reader.text(property, value)));
        else
            reader.unknown(property, value);
    }
    applyBounds(*edit, bounds);
    return edit;
}

// The grid's data source is a reference, set in the second pass.
TDBGrid* createGrid(TForm& form, const LayoutObject& object)
{
    auto* grid = new TDBGrid(form);
    const SettingReader reader(object);
    Bounds bounds;
    FontSettings titleFont("TitleFont.");
    for (const auto& [property, value] : object.properties) {
        if (readControlSetting(*grid, bounds, reader, property, value) || titleFont.read(reader, property, value))
            continue;
        // The result is dropped on purpose: the source may not exist yet. Reading it here keeps
        // the property from being treated as unknown, and resolveGrid looks it up later.
        if (property == "DataSource")
            reader.identifier(property, value);
        else
            reader.unknown(property, value);
    }
    applyBounds(*grid, bounds);
    if (titleFont.given())
        grid->SetTitleFont(titleFont.family(), titleFont.pixelHeight());
    return grid;
}

void resolveGrid(TDBGrid& grid, const LayoutObject& object, TForm& form)
{
    // A grid without this property is valid and simply stays without a data source.
    const LayoutValue* value = object.find("DataSource");
    if (!value)
        return;
    // Found by component name, so the names must have been set before. A component of another kind
    // gives null from the cast and is reported as an error.
    auto* source = dynamic_cast<ds::TDataSource*>(form.FindComponent(value->text));
    if (!source)
        SettingReader(object).fail("DataSource", *value, "names no data source of the window");
    grid.SetDataSource(source);
}

core::TComponent* createComponent(TForm& form, const LayoutObject& object, const HandlerTable& handlers,
                                  ComponentFactory& nonVisual)
{
    if (object.className == "TButton")
        return createButton(form, object, handlers);
    if (object.className == "TEdit")
        return createEdit(form, object);
    if (object.className == "TDBGrid")
        return createGrid(form, object);
    // Classes other than the three controls are left to the factory; null from it means that it
    // does not know the class either.
    core::TComponent* component = nonVisual.create(object, form);
    if (!component)
        throwLayoutError(object.line, "Class '" + object.className + "' not found");
    return component;
}

} // namespace

void buildForm(TForm& form, const Layout& layout, const HandlerTable& handlers, ComponentFactory& nonVisual)
{
    form.SetName(layout.form.name);
    applyFormSettings(form, layout.form);

    std::vector<core::TComponent*> created;
    created.reserve(layout.components.size());
    for (const LayoutObject& object : layout.components) {
        core::TComponent* component = createComponent(form, object, handlers, nonVisual);
        // Must happen before the second pass, which finds components by these names.
        component->SetName(object.name);
        // One entry per layout object, in the same order, so that created[i] belongs to
        // layout.components[i] below.
        created.push_back(component);
    }

    for (std::size_t i = 0; i < created.size(); ++i) {
        // Grids resolve their data source here and components that are not controls go to the
        // factory. Buttons and edits match neither branch, as they hold no references.
        if (auto* grid = dynamic_cast<TDBGrid*>(created[i]))
            resolveGrid(*grid, layout.components[i], form);
        else if (!dynamic_cast<TControl*>(created[i]))
            nonVisual.resolve(layout.components[i], *created[i], form);
    }
    // Has to follow the first pass, since it sorts by the TabOrder values read there.
    form.ApplyTabOrder();
}

} // namespace ui
