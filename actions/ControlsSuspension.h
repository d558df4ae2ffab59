#pragma once
#include "dataset/DataSet.h"

namespace actions {

// Suspends a dataset's display updates from suspend() on and resumes them on
// every way out of the scope.
class ControlsSuspension {
public:
    explicit ControlsSuspension(ds::TDataSet& dataSet) : dataSet_(dataSet) {}
    ~ControlsSuspension() { resume(); }
    ControlsSuspension(const ControlsSuspension&) = delete;
    ControlsSuspension& operator=(const ControlsSuspension&) = delete;

    void suspend()
    {
        dataSet_.DisableControls();
        suspended_ = true;
    }
    void resume()
    {
        if (suspended_) {
            suspended_ = false;
            dataSet_.EnableControls();
        }
    }

private:
    ds::TDataSet& dataSet_;
    bool suspended_ = false;
};

} // namespace actions
