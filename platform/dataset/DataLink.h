#pragma once
#include <cstddef>

namespace ds {

class TDataSet;
class TDataSource;

enum class DataEvent {
    ActiveChanged,   // opened or closed
    DataSetChanged,  // anything may have changed: columns, rows, current row; show it all anew
    RowInserted,     // a row appeared at `row` (Append/Insert); it is the current row
    RowDeleted,      // the row at `row` went away (Delete, Cancel of an inserted row)
    RecordChanged,   // values of the row at `row` changed (SetValue while editing, Post, Cancel)
    Scrolled,        // the current row moved to `row`
    StateChanged,    // Browse/Edit/Insert changed
};

struct DataChange {
    DataEvent event;
    std::size_t row = 0;
};

// A view's link to a data source. The data source forwards each change of its
// dataset unless the dataset's display updates are suspended. A link also hears
// ActiveChanged when it gets another source, when its source gets another
// dataset, and when either goes away; dataEvent() must not throw.
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* dataSource);
    TDataSet* DataSet() const; // nullptr without a data source or dataset
    bool Active() const;       // the dataset exists and is open

protected:
    friend class TDataSource;
    virtual void dataEvent(const DataChange& change) { (void)change; }

private:
    TDataSource* dataSource_ = nullptr;
};

} // namespace ds
