#pragma once
#include "Control.h"

#include <memory>
#include <string_view>

class QTableView;

namespace ds { class TDataSource; }

namespace ui {

class DataSetModel;
class DBGridView;

// A grid that shows and edits the dataset of a data source: a title row, a
// record indicator column, lines between cells, column widths the user can
// drag (a double click on a title's divider fits the column), Tab moving
// between cells, in-place editing, inserting and deleting rows (see
// DBGridView), and Ctrl+C copying the selected cells. Rows have one fixed
// height and cells are read when painted, so a grid over a million rows opens
// and scrolls at once. Edits change the dataset and nothing else.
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
    DBGridView* gridView() const;

    std::unique_ptr<DataSetModel> model_;
};

} // namespace ui
