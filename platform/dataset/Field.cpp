#include "Field.h"

#include "DataSet.h"

#include "core/AsciiCase.h"

namespace ds {
namespace {

// As core::sameTextAscii, but from the last letter on: column names tend to differ at their end.
bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = a.size(); i-- > 0;)
        if (core::asciiLower(a[i]) != core::asciiLower(b[i]))
            return false;
    return true;
}

} // namespace

TField::TField(TDataSet& dataSet, const FieldDesc& desc, std::size_t index)
    : dataSet_(&dataSet), desc_(desc), index_(index)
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

void TField::SetValue(const core::Variant& value)
{
    dataSet_->setFieldValue(index_, value);
}

void TField::SetAsString(std::string_view text)
{
    SetValue(core::Variant::unicode(text));
}

void TField::Clear()
{
    SetValue(core::Variant());
}

TField* TFields::FindField(std::string_view name) const
{
    for (const auto& field : fields_)
        if (sameName(field->FieldName(), name))
            return field.get();
    return nullptr;
}

} // namespace ds
