#include "DataComponentFactory.h"

#include "data/ConnectionSettings.h"
#include "data/ItemCacheDefinition.h"

#include "ado/ADOConnection.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSetProvider.h"
#include "dataset/DataSource.h"
#include "ui/Form.h"
#include "ui/LayoutReader.h"

namespace app {
namespace {

[[noreturn]] void fail(const ui::LayoutObject& object, const std::string& property, const std::string& problem)
{
    throw ui::ELayoutError("Layout line " + std::to_string(object.line) + ": '" + object.name + "' ("
                           + object.className + ") property '" + property + "' " + problem);
}

const ui::LayoutValue& identifier(const ui::LayoutObject& object, const std::string& property,
                                  const ui::LayoutValue& value)
{
    if (value.kind != ui::LayoutValue::Identifier)
        fail(object, property, "needs a name");
    return value;
}

bool boolean(const ui::LayoutObject& object, const std::string& property, const ui::LayoutValue& value)
{
    if (value.kind == ui::LayoutValue::Identifier && (value.text == "true" || value.text == "false"))
        return value.text == "true";
    fail(object, property, "needs true or false");
}

std::string stringValue(const ui::LayoutObject& object, const std::string& property, const ui::LayoutValue& value)
{
    if (value.kind == ui::LayoutValue::String)
        return value.text;
    if (value.kind == ui::LayoutValue::Identifier && value.text == "ItemConnectionString")
        return std::string(data::kItemConnectionString);
    fail(object, property, "needs a text");
}

void configureConnection(const ui::LayoutObject& object, ado::TADOConnection& connection)
{
    for (const auto& [property, value] : object.properties) {
        if (property == "ConnectionString")
            connection.SetConnectionString(stringValue(object, property, value));
        else if (property == "LoginPrompt")
            connection.SetLoginPrompt(boolean(object, property, value));
        else if (property == "KeepConnection")
            connection.SetKeepConnection(boolean(object, property, value));
        else
            fail(object, property, "is not known");
    }
}

} // namespace

core::TComponent* DataComponentFactory::create(const ui::LayoutObject& object, ui::TForm& owner)
{
    if (object.className == "TADOConnection") {
        auto* connection = new ado::TADOConnection(&owner);
        configureConnection(object, *connection);
        return connection;
    }
    if (object.className == "TClientDataSet")
        return new ds::TClientDataSet(&owner);
    if (object.className == "TDataSource")
        return new ds::TDataSource(&owner);
    if (object.className == "TDataSetProvider") {
        if (!object.properties.empty())
            fail(object, object.properties.front().first, "is not known");
        return new ds::TDataSetProvider(&owner);
    }
    return nullptr;
}

void DataComponentFactory::resolve(const ui::LayoutObject& object, core::TComponent& created, ui::TForm& owner)
{
    if (auto* dataSet = dynamic_cast<ds::TClientDataSet*>(&created)) {
        for (const auto& [property, value] : object.properties) {
            if (property == "FieldDefs") {
                if (identifier(object, property, value).text != "ItemCacheFieldDefs")
                    fail(object, property, "names no stored definitions");
                dataSet->FieldDefs() = data::itemCacheFieldDefs();
            } else if (property == "Data") {
                if (identifier(object, property, value).text != "ItemCacheStoredData")
                    fail(object, property, "names no stored data");
            } else if (property == "Active") {
                if (boolean(object, property, value))
                    activeDataSets_.push_back(dataSet);
            } else {
                fail(object, property, "is not known");
            }
        }
    } else if (auto* source = dynamic_cast<ds::TDataSource*>(&created)) {
        for (const auto& [property, value] : object.properties) {
            if (property != "DataSet")
                fail(object, property, "is not known");
            auto* dataSet = dynamic_cast<ds::TDataSet*>(owner.FindComponent(identifier(object, property, value).text));
            if (!dataSet)
                fail(object, property, "names no dataset of the window");
            source->SetDataSet(dataSet);
        }
    }
}

void DataComponentFactory::openStoredDataSets()
{
    for (ds::TClientDataSet* dataSet : activeDataSets_) {
        const std::vector<ds::FieldDesc> definitions = dataSet->FieldDefs();
        dataSet->SetData(data::itemCacheStoredData());
        // The stored data must describe the stored definitions; anything else is a broken layout.
        if (dataSet->FieldDefs() != definitions)
            throw ui::ELayoutError("The stored data of '" + dataSet->Name() + "' does not match its field definitions");
    }
    activeDataSets_.clear();
}

} // namespace app
