/*
 * Builds the window's data components from layout sections, in stages whose order matters.
 * create() makes each object with the form as its owner and applies a connection's settings at
 * once. resolve() needs the components to exist already, since a data source finds its dataset by
 * name; it sets field definitions and links but opens no dataset. Datasets stored as active are
 * queued in activeDataSets_, which openStoredDataSets() then works through.
 */
#include "DataComponentFactory.h"

#include "ConnectionOverride.h"

#include "data/ConnectionSettings.h"
#include "data/ItemCacheDefinition.h"

#include "ado/ADOConnection.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSetProvider.h"
#include "dataset/DataSource.h"
#include "ui/Form.h"
#include "ui/LayoutSettings.h"

namespace app {
namespace {

// The layout must spell these identifiers exactly so; a different one is reported as a failure of
// its property.
constexpr const char* kConnectionStringName = "ItemConnectionString";
constexpr const char* kFieldDefsName = "ItemCacheFieldDefs";
constexpr const char* kStoredDataName = "ItemCacheStoredData";

std::string connectionString(const ui::SettingReader& reader, const std::string& property, const ui::LayoutValue& value)
{
    // An identifier selects the built-in string, which the environment or the settings file may
    // replace through itemConnectionString(). Text written in the layout itself is used as it
    // stands, with no such replacement.
    if (value.kind == ui::LayoutValue::Identifier) {
        if (value.text != kConnectionStringName)
            reader.fail(property, value, "names no stored connection settings");
        return itemConnectionString(data::kItemConnectionString);
    }
    return reader.text(property, value);
}

void configureConnection(const ui::LayoutObject& object, ado::TADOConnection& connection)
{
    const ui::SettingReader reader(object);
    for (const auto& [property, value] : object.properties) {
        if (property == "ConnectionString")
            connection.SetConnectionString(connectionString(reader, property, value));
        else if (property == "LoginPrompt") {
            // No login dialog: a password comes with the connection string, or from libpq's own files.
            if (reader.boolean(property, value))
                reader.fail(property, value, "asks for a login dialog, which the program does not have");
        } else if (property == "KeepConnection")
            connection.SetKeepConnection(reader.boolean(property, value));
        else
            reader.unknown(property, value);
    }
}

} // namespace

// A null result means that the class is none of the four handled here.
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
        // A provider takes no settings from the layout, so the first property found, if there is
        // one, is reported as unknown.
        if (!object.properties.empty())
            ui::SettingReader(object).unknown(object.properties.front().first, object.properties.front().second);
        return new ds::TDataSetProvider(&owner);
    }
    return nullptr;
}

void DataComponentFactory::resolve(const ui::LayoutObject& object, core::TComponent& created, ui::TForm& owner)
{
    const ui::SettingReader reader(object);
    // Connections and providers match neither branch: create() has already dealt with their
    // properties.
    if (auto* dataSet = dynamic_cast<ds::TClientDataSet*>(&created)) {
        // Both are gathered over the whole loop, so the outcome does not depend on whether Active
        // stands before or after Data.
        bool active = false;
        bool hasStoredData = false;
        for (const auto& [property, value] : object.properties) {
            if (property == "FieldDefs") {
                if (reader.identifier(property, value) != kFieldDefsName)
                    reader.fail(property, value, "names no stored definitions");
                dataSet->FieldDefs() = data::itemCacheFieldDefs();
            } else if (property == "Data") {
                if (reader.identifier(property, value) != kStoredDataName)
                    reader.fail(property, value, "names no stored data");
                hasStoredData = true;
            } else if (property == "Active") {
                active = reader.boolean(property, value);
            } else {
                reader.unknown(property, value);
            }
        }
        // A dataset that is not active stays closed, even if its layout names stored data.
        if (active)
            activeDataSets_.push_back({dataSet, hasStoredData});
    } else if (auto* source = dynamic_cast<ds::TDataSource*>(&created)) {
        for (const auto& [property, value] : object.properties) {
            if (property != "DataSet")
                reader.unknown(property, value);
            // A component that is missing and one that is not a dataset both give null here, and
            // so the same message.
            auto* linked = dynamic_cast<ds::TDataSet*>(owner.FindComponent(reader.identifier(property, value)));
            if (!linked)
                reader.fail(property, value, "names no dataset of the window");
            source->SetDataSet(linked);
        }
    }
}

void DataComponentFactory::openStoredDataSets()
{
    for (const StoredDataSet& stored : activeDataSets_) {
        if (!stored.hasStoredData) {
            stored.dataSet->CreateDataSet();
            continue;
        }
        // This is a copy on purpose: SetData() may change the dataset's own definitions, and a
        // reference would then be compared with itself.
        const std::vector<ds::FieldDesc> definitions = stored.dataSet->FieldDefs();
        stored.dataSet->SetData(data::itemCacheStoredData());
        // The stored data must describe the stored definitions; anything else is a broken layout.
        if (stored.dataSet->FieldDefs() != definitions)
            throw ui::ELayoutError("The stored data of '" + stored.dataSet->Name()
                                   + "' does not match its field definitions");
    }
    // Emptied so that a second call does not open the same datasets again.
    activeDataSets_.clear();
}

} // namespace app
