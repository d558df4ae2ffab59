#pragma once
#include "FieldType.h"

#include "core/NameList.h"
#include "core/Variant.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TDataSet;

// One column of a dataset, seen at the dataset's current row.
class TField {
public:
    TField(TDataSet& dataSet, const FieldDesc& desc, std::size_t index);

    const std::string& FieldName() const { return desc_.name; }
    FieldType DataType() const { return desc_.type; }
    std::uint32_t Size() const { return desc_.size; }
    // For a String column the code page its bytes are in: the dataset's ANSI code
    // page, as it was when the dataset opened, when the definition gives 0.
    core::CodePage CodePage() const { return desc_.codePage; }
    const FieldDesc& Desc() const { return desc_; }
    std::size_t Index() const { return index_; }
    TDataSet& DataSet() const { return *dataSet_; }

    // The value at the current row (the pending value while the row is being edited).
    const core::Variant& Value() const;
    bool IsNull() const { return Value().isNull(); }
    // The value as display text (UTF-8); null shows as the empty text.
    std::string AsString() const;

    // Converts `value` to this field's type and stores it in the row being edited.
    // 8-bit text longer than Size() bytes is cut without an error (never inside a
    // character); Unicode text is kept whole, its Size() only describes the column;
    // a value that cannot be converted throws "Invalid value for field '<name>'".
    // Throws "<dataset>: Dataset not in edit or insert mode" outside Edit/Insert.
    void SetValue(const core::Variant& value); // defined in DataSet.h
    // Parses typed text (UTF-8) into this field's type, as SetValue does for a Unicode value.
    void SetAsString(std::string_view text);
    void Clear();

private:
    friend class TDataSet;
    TDataSet* dataSet_;
    FieldDesc desc_;
    std::size_t index_;
    std::size_t valueOffset_; // index_ in bytes of a row of values: its value found without a multiply
};

// The fields of a dataset in column order.
class TFields {
public:
    std::size_t Count() const { return fields_.size(); }
    TField& operator[](std::size_t index) const { return *fields_.at(index); }
    // A fresh search every call; letter case does not matter. nullptr when absent.
    TField* FindField(std::string_view name) const { return names_.find(name); }

    void clear()
    {
        names_.clear();
        fields_.clear();
    }
    void add(std::unique_ptr<TField> field)
    {
        fields_.push_back(std::move(field));
        names_.add(fields_.back()->FieldName(), fields_.back().get());
    }

private:
    std::vector<std::unique_ptr<TField>> fields_;
    core::NameList<TField> names_; // views of the fields' own names

};

// Converts `value` into the storage form of a column described by `desc`; the
// single place where the engine's conversion rules live. `ansiCodePage` stands
// in for a String column whose code page is 0. Throws EDatabaseError with
// "Invalid value for field '<name>'" when the value does not convert, and
// core::EConvertError for a code page the system cannot convert; either way
// `out` keeps what it held. `out` keeps its text storage for the next value.
void convertToFieldType(const core::Variant& value, const FieldDesc& desc, core::CodePage ansiCodePage,
                        core::Variant& out);

// As convertToFieldType, with Unicode text into a Unicode column, by far the
// most common assignment, a plain copy without a call; so too into an 8-bit
// column in UTF-8 that holds the text whole, which needs no cut.
inline void assignToFieldType(const core::Variant& value, const FieldDesc& desc, core::CodePage ansiCodePage,
                              core::Variant& out)
{
    if (value.type() == core::VarType::UnicodeString && &value != &out) {
        const std::string_view text = value.rawText();
        if (desc.type == FieldType::WideString) [[likely]] {
            out.unicodeBuffer().assign(text);
            return;
        }
        if (desc.type == FieldType::String && desc.codePage == core::kCodePageUtf8
            && (desc.size == 0 || text.size() <= desc.size)) {
            out.ansiBuffer(core::kCodePageUtf8).assign(text);
            return;
        }
    }
    convertToFieldType(value, desc, ansiCodePage, out);
}

} // namespace ds

// TField::SetValue, inline on the row-by-row load's path, needs the whole dataset.
#include "DataSet.h"
