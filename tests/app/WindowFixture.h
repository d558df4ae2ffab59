/*
 * Gives each window test a folder of its own as the current folder, a form created on first use,
 * and helpers around both. A test writes the database, clicks a button of form() and compares the
 * cache or the status text with what it expects.
 */
#pragma once
#include "TempFolder.h"

#include "app/Form1.h"
#include "gendb/ItemDatabase.h"

#include "ado/ADOConnection.h"
#include "dataset/ClientDataSet.h"
#include "ui/Edit.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A main window started in a fresh folder, where its db1.mdb is written.
class WindowFixture : public ::testing::Test {
protected:
    WindowFixture() : inFolder_(folder_.path()) {}

    void writeDatabase(const std::vector<gendb::ItemRow>& rows, const gendb::TableOptions& options = {})
    {
        // Overwriting lets a test replace a table that SetUp() or an earlier step has written.
        gendb::writeItemDatabase(databasePath(), rows, options, gendb::Overwrite::Yes);
    }
    void generateDatabase(std::size_t count) { gendb::generateItemDatabase(databasePath(), count, 7, gendb::Overwrite::Yes); }
    std::filesystem::path databasePath() const { return folder_ / "db1.mdb"; }

    app::TForm1& form()
    {
        // Created late so that a test can prepare the folder first. cache() and status() also come
        // through here, so either of them may be the call that creates the window.
        if (!form_)
            form_ = std::make_unique<app::TForm1>();
        return *form_;
    }
    ds::TClientDataSet& cache() { return *form().cd1; }
    std::string status() { return form().Edit1->Text(); }

    // The cache's rows as display texts, column by column in the cache's order.
    std::vector<std::vector<std::string>> cacheRows()
    {
        std::vector<std::vector<std::string>> rows;
        for (std::size_t r = 0; r < cache().RecordCount(); ++r) {
            std::vector<std::string> row;
            for (std::size_t c = 0; c < cache().Fields().Count(); ++c)
                row.push_back(cache().CellText(r, c));
            rows.push_back(row);
        }
        return rows;
    }

    std::vector<std::string> cacheColumns()
    {
        std::vector<std::string> names;
        for (std::size_t c = 0; c < cache().Fields().Count(); ++c)
            names.push_back(cache().Fields()[c].FieldName());
        return names;
    }

    static gendb::ItemRow item(std::initializer_list<std::optional<std::string>> values)
    {
        gendb::ItemRow row;
        std::size_t i = 0;
        for (const auto& v : values)
            row.values.at(i++) = v;
        return row;
    }

    // The order of these members matters: inFolder_ needs the path of folder_, and form_ comes
    // last so that it is destroyed first, before the folder that holds its database.
    testsupport::TempFolder folder_;
    testsupport::CurrentFolder inFolder_;
    std::unique_ptr<app::TForm1> form_;
};
