/*
 * Reads and writes one column of the dataset's current row; the field holds no value itself, and
 * writes throw unless the dataset is editing or inserting.
 */
#include "Field.h"

#include "DataSet.h"

#include "core/AsciiCase.h"

namespace ds {

// valueOffset_ is in bytes, letting setFieldValue() reach the pending value by plain addition.
TField::TField(TDataSet& dataSet, const FieldDesc& desc, std::size_t index)
    : dataSet_(&dataSet), desc_(desc), index_(index), valueOffset_(index * sizeof(core::Variant))
{
}

const core::Variant& TField::Value() const
{
    return dataSet_->fieldValue(index_);
}

std::string TField::AsString() const
{
    return Value().toUnicode();
}

void TField::SetAsString(std::string_view text)
{
    SetValue(core::Variant::unicode(text));
}

void TField::Clear()
{
    SetValue(core::Variant());
}

} // namespace ds
