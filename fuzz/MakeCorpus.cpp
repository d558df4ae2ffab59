// Writes the packet fuzzer's seed corpus: what the project's own provider makes
// of the item query over generated databases, a packet of every column type,
// and the item cache's stored empty packet.
#include "gendb/ItemDatabase.h"

#include "ado/ADOCommand.h"
#include "ado/ADOConnection.h"
#include "ado/ADOQuery.h"
#include "data/ConnectionSettings.h"
#include "data/ItemCacheDefinition.h"
#include "data/ItemQuery.h"
#include "dataset/DataSetProvider.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void writePacket(const fs::path& file, const ds::DataPacket& packet)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(packet.bytes.data(), static_cast<std::streamsize>(packet.bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    std::printf("%s: %zu bytes\n", file.c_str(), packet.bytes.size());
}

// The program's own connection string, for a database elsewhere than db1.mdb in the current folder.
std::string connectionStringFor(const fs::path& database)
{
    std::string text(data::kItemConnectionString);
    const std::string bareName = "db1.mdb";
    text.replace(text.find(bareName), bareName.size(), database.string());
    return text;
}

ds::DataPacket providerPacket(ado::TADOConnection& connection, std::string_view sql)
{
    ado::TADOQuery query;
    query.SetConnection(&connection);
    query.SQL().Add(std::string(sql));
    query.Open();
    ds::TDataSetProvider provider;
    provider.SetDataSet(&query);
    return provider.Data();
}

void execute(ado::TADOConnection& connection, std::string sql)
{
    ado::TADOCommand command;
    command.SetConnection(&connection);
    command.SetCommandText(std::move(sql));
    command.Execute();
}

void makeCorpus(const fs::path& corpus, const fs::path& scratch)
{
    for (const std::size_t rows : {0, 1, 3, 12}) {
        const fs::path database = scratch / ("items-" + std::to_string(rows) + ".mdb");
        gendb::generateItemDatabase(database, rows, 1);
        ado::TADOConnection connection;
        connection.SetConnectionString(connectionStringFor(database));
        const ds::DataPacket packet = providerPacket(connection, data::kItemQuery);
        writePacket(corpus / ("items-" + std::to_string(rows) + ".packet"), packet);
        if (rows == 3) // cut inside its second row: a packet the cache must refuse
            writePacket(corpus / "items-3-truncated.packet",
                        ds::DataPacket{ds::ByteBuffer(packet.bytes.data(), packet.bytes.size() - 200)});
    }

    // The provider opens existing files only: an empty item table makes one.
    const fs::path kinds = scratch / "kinds.mdb";
    gendb::writeItemDatabase(kinds, {});
    ado::TADOConnection connection;
    connection.SetConnectionString(connectionStringFor(kinds));
    execute(connection, "create table kinds(t varchar(4), n integer, f double, b bit, d datetime, x blob)");
    execute(connection,
            "insert into kinds values ('品項', -7, 2.5, 1, '2024-02-29 13:45:10', x'00ff'),"
            " (null, null, null, null, null, null), ('', 0, -0.0, 0, '1899-12-30', x'')");
    writePacket(corpus / "kinds.packet", providerPacket(connection, "select * from kinds"));

    writePacket(corpus / "stored-empty.packet", data::itemCacheStoredData());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path scratch = fs::temp_directory_path() / ("itemload-corpus-" + std::to_string(::getpid()));
    try {
        fs::create_directories(argv[1]);
        fs::create_directories(scratch);
        makeCorpus(argv[1], scratch);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        fs::remove_all(scratch);
        return 1;
    }
    fs::remove_all(scratch);
    return 0;
}
