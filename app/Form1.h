/*
 * Declares the main window as a form whose components are public pointers, looked up by name once
 * the layout has been built. The form owns the objects, so nothing may delete them through these
 * members. The click handlers are tied to buttons by the names in the layout, and reach the
 * actions either through itemWindow or by timing another button.
 */
#pragma once
#include "ui/Form.h"

#include <string_view>

namespace core { class TComponent; }
namespace ado { class TADOConnection; }
namespace ds { class TClientDataSet; class TDataSource; class TDataSetProvider; }
namespace ui { class TButton; class TDBGrid; class TEdit; }
namespace actions { struct ItemWindow; }

namespace app {

// The main window: built from its stored layout, it owns every component the
// layout lists and runs one action per button.
class TForm1 : public ui::TForm {
public:
    // Throws ui::ELayoutError when the layout lacks a component named below or gives it another
    // class.
    explicit TForm1(std::string_view layout);
    TForm1();
    ~TForm1() override;

    ui::TButton* Button1 = nullptr;
    ui::TDBGrid* DBGrid1 = nullptr;
    ui::TEdit* Edit1 = nullptr;
    ui::TButton* Button2 = nullptr;
    ui::TButton* Button3 = nullptr;
    ui::TButton* Button4 = nullptr;
    ui::TButton* Button5 = nullptr;
    ui::TButton* Button6 = nullptr;
    ado::TADOConnection* ADOConnection1 = nullptr;
    ds::TClientDataSet* cd1 = nullptr;
    ds::TDataSource* DataSource1 = nullptr;
    ds::TDataSetProvider* DataSetProvider1 = nullptr;

    void Button1Click(core::TComponent* sender);
    void Button3Click(core::TComponent* sender);
    void Button4Click(core::TComponent* sender);
    void Button5Click(core::TComponent* sender);
    void Button6Click(core::TComponent* sender);

private:
    actions::ItemWindow itemWindow();
    template <class T> T* part(std::string_view name);
};

} // namespace app
