#pragma once
#include "Control.h"

#include <memory>
#include <string_view>

class QTableView;

namespace ds { class TDataSource; }

namespace ui {

class DataSetModel;

// A grid that shows the dataset of a data source: a title row, a record
// indicator column, lines between cells, column widths the user can drag, and
// Tab moving between cells. Rows have one fixed height, so a grid over a
// million rows opens and scrolls at once. Read-only.
class TDBGrid : public TControl {
public:
    explicit TDBGrid(TForm& owner);
    ~TDBGrid() override;

    void SetDataSource(ds::TDataSource* dataSource);
    ds::TDataSource* DataSource() const;

    // Font of the title row; a negative height is a character height in pixels.
    void SetTitleFont(std::string_view family, int height);

    QTableView* view() const;
    DataSetModel* model() const { return model_.get(); }

private:
    void showCurrentRow(int row);
    void userMovedTo(int row);
    void fitRowHeight();
    void fitColumnsToTitles();

    std::unique_ptr<DataSetModel> model_;
};

} // namespace ui
