/*
 * Holds the main window's layout as text compiled into the program. Each bracketed header gives a
 * component's name and class, and the lines under it its properties; quoted values are text, while
 * bare words such as cd1 or Button1Click refer to components, handlers or stored values. TForm1
 * looks up components and handlers by these names, so a name changed here must change there too.
 */
#include "Form1Layout.h"

namespace app {

std::string_view form1Layout()
{
    // Components are created in the order they stand here.
    static constexpr std::string_view kLayout = R"layout(
[Form1: TForm1]
Caption = "Form1"
Left = 21
Top = 103
Width = 544
Height = 375
Font.Name = "MS Sans Serif"
Font.Height = -11

[Button1: TButton]
Left = 160
Top = 40
Width = 75
Height = 25
Caption = "查詢"
TabOrder = 0
OnClick = Button1Click

[DBGrid1: TDBGrid]
Left = 104
Top = 112
Width = 320
Height = 120
DataSource = DataSource1
TabOrder = 1
TitleFont.Name = "MS Sans Serif"
TitleFont.Height = -11

[Edit1: TEdit]
Left = 312
Top = 72
Width = 121
Height = 21
Text = "Edit1"
TabOrder = 2

[Button2: TButton]
Left = 320
Top = 32
Width = 75
Height = 25
Caption = "Button2"
TabOrder = 3

[Button3: TButton]
Left = 440
Top = 32
Width = 75
Height = 25
Caption = "Button3"
TabOrder = 4
OnClick = Button3Click

[Button4: TButton]
Left = 160
Top = 80
Width = 75
Height = 25
Caption = "查詢5次"
TabOrder = 5
OnClick = Button4Click

[Button5: TButton]
Left = 56
Top = 40
Width = 91
Height = 25
Caption = "查詢 New"
TabOrder = 6
OnClick = Button5Click

[Button6: TButton]
Left = 56
Top = 80
Width = 91
Height = 25
Caption = "查詢 New 5次"
TabOrder = 7
OnClick = Button6Click

[ADOConnection1: TADOConnection]
ConnectionString = ItemConnectionString
LoginPrompt = false

[cd1: TClientDataSet]
FieldDefs = ItemCacheFieldDefs
Data = ItemCacheStoredData
Active = true

[DataSource1: TDataSource]
DataSet = cd1

[DataSetProvider1: TDataSetProvider]
)layout";
    // The view points into a string literal, so it stays valid for the whole run.
    return kLayout;
}

} // namespace app
