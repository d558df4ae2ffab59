/*
 * Joins a grid view to the model it owns and hands the data source to that model.
 */
#include "DBGrid.h"

#include "DBGridView.h"
#include "DataSetModel.h"
#include "DesignFont.h"
#include "Form.h"

#include <QHeaderView>

namespace ui {

TDBGrid::TDBGrid(TForm& owner)
    : TControl(owner, new DBGridView(owner.widget())), model_(std::make_unique<DataSetModel>())
{
    gridView()->setDataSetModel(model_.get());
}

TDBGrid::~TDBGrid()
{
    // model_ is destroyed before ~TControl() deletes the view, so the view must let go of it here.
    // The view is null if Qt has deleted it already.
    if (DBGridView* grid = gridView())
        grid->setDataSetModel(nullptr);
}

DBGridView* TDBGrid::gridView() const
{
    return static_cast<DBGridView*>(widget());
}

QTableView* TDBGrid::view() const
{
    return gridView();
}

void TDBGrid::SetDataSource(ds::TDataSource* dataSource)
{
    model_->SetDataSource(dataSource);
}

ds::TDataSource* TDBGrid::DataSource() const
{
    return model_->DataSource();
}

void TDBGrid::SetTitleFont(std::string_view family, int height)
{
    if (QTableView* table = view())
        table->horizontalHeader()->setFont(designFont(family, height));
}

} // namespace ui
