/*
 * Builds the main window from its layout text and ties its buttons to the load, fill and timing
 * actions. The constructor parses the layout, builds the components, looks them up by name and
 * opens the stored datasets last. Click handlers pass the actions references to the window's
 * parts, except the timed ones, which click another button and so time the same path a user's
 * click takes.
 */
#include "Form1.h"

#include "DataComponentFactory.h"
#include "Form1Layout.h"

#include "actions/BulkLoad.h"
#include "actions/ItemWindow.h"
#include "actions/NameFill.h"
#include "actions/RowByRowLoad.h"
#include "actions/TimeStamp.h"
#include "actions/TimedRun.h"
#include "ado/ADOConnection.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSetProvider.h"
#include "dataset/DataSource.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/DBGrid.h"
#include "ui/Edit.h"
#include "ui/FormBuilder.h"
#include "ui/LayoutReader.h"


namespace app {

TForm1::TForm1() : TForm1(form1Layout()) {}

TForm1::TForm1(std::string_view layoutText)
{
    const ui::Layout layout = ui::readLayout(layoutText);
    // The layout refers to handlers by these names. Each lambda holds `this`, so the handlers must
    // not be called once the form is gone.
    const ui::HandlerTable handlers = {
        {"Button1Click", [this](core::TComponent* sender) { Button1Click(sender); }},
        {"Button3Click", [this](core::TComponent* sender) { Button3Click(sender); }},
        {"Button4Click", [this](core::TComponent* sender) { Button4Click(sender); }},
        {"Button5Click", [this](core::TComponent* sender) { Button5Click(sender); }},
        {"Button6Click", [this](core::TComponent* sender) { Button6Click(sender); }},
    };
    // One factory has to serve both the build and openStoredDataSets(), because it remembers in
    // between which datasets to open.
    DataComponentFactory dataComponents;
    ui::buildForm(*this, layout, handlers, dataComponents);

    // part() throws rather than return null, so once the constructor has finished the handlers can
    // use these pointers unchecked.
    Button1 = part<ui::TButton>("Button1");
    DBGrid1 = part<ui::TDBGrid>("DBGrid1");
    Edit1 = part<ui::TEdit>("Edit1");
    Button2 = part<ui::TButton>("Button2");
    Button3 = part<ui::TButton>("Button3");
    Button4 = part<ui::TButton>("Button4");
    Button5 = part<ui::TButton>("Button5");
    Button6 = part<ui::TButton>("Button6");
    ADOConnection1 = part<ado::TADOConnection>("ADOConnection1");
    cd1 = part<ds::TClientDataSet>("cd1");
    DataSource1 = part<ds::TDataSource>("DataSource1");
    DataSetProvider1 = part<ds::TDataSetProvider>("DataSetProvider1");
    // The buttons are named by their captions; these two show values, not names.
    Edit1->SetAccessibleName("Status");
    Edit1->SetAccessibleDescription("What the last load or change did, and the time of a timed run");
    DBGrid1->SetAccessibleName("Items");
    DBGrid1->SetAccessibleDescription("The item cache, one row per item");

    dataComponents.openStoredDataSets();
}

TForm1::~TForm1() = default;

// A missing component and one of another class both end in the same error, since the cast gives
// null for either.
template <class T> T* TForm1::part(std::string_view name)
{
    auto* component = dynamic_cast<T*>(FindComponent(name));
    if (!component)
        throw ui::ELayoutError("The layout of '" + Name() + "' has no component '" + std::string(name) + "'");
    return component;
}

namespace {

std::string stampSeparator()
{
    return actions::stampSeparator(ui::Application().LocaleTimeSeparator());
}

} // namespace

// Holds references only, so it must not outlive the form; each handler makes a new one for its
// call.
actions::ItemWindow TForm1::itemWindow()
{
    return actions::ItemWindow{*this, *ADOConnection1, *cd1, *Edit1, ui::Application()};
}

void TForm1::Button1Click(core::TComponent*) { actions::rowByRowLoad(itemWindow()); }

void TForm1::Button3Click(core::TComponent*) { actions::nameFill(itemWindow()); }

// Clicks Button1 five times, which times the row by row load.
void TForm1::Button4Click(core::TComponent*) { actions::timedRun(*Button1, *Edit1, stampSeparator()); }

void TForm1::Button5Click(core::TComponent*) { actions::bulkLoad(itemWindow()); }

// Does the same with Button5, which times the bulk load.
void TForm1::Button6Click(core::TComponent*) { actions::timedRun(*Button5, *Edit1, stampSeparator()); }

} // namespace app
