// Writes the packet fuzzer's seed corpus: what the project's own provider makes
// of the item query over generated databases, a packet of every column type,
// the item cache's stored empty packet, and rows of texts only, whole and damaged.
#include "common/OutputCheck.h"
#include "gendb/ItemDatabase.h"

#include "ado/ADOCommand.h"
#include "ado/ADOConnection.h"
#include "ado/ADOQuery.h"
#include "data/ConnectionSettings.h"
#include "data/ItemCacheDefinition.h"
#include "data/ItemQuery.h"
#include "dataset/DataPacket.h"
#include "dataset/DataSetProvider.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = "itemload-fuzz-corpus";

// Whole or not at all: a seed whose write or close fails is removed, and the run ends
// with the reason, so that no short seed is taken for a whole one.
void writePacket(const fs::path& file, const ds::DataPacket& packet)
{
    const std::string_view bytes = packet.bytes();
    errno = 0;
    std::FILE* out = std::fopen(file.c_str(), "wb");
    bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    int error = errno;
    if (out && std::fclose(out) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        std::error_code ignored;
        if (out)
            fs::remove(file, ignored);
        throw std::runtime_error("cannot write the seed '" + file.string()
                                 + "': " + (error ? std::strerror(error) : "a write failed"));
    }
    std::printf("%s: %zu bytes\n", file.c_str(), bytes.size());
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

// The packet with its row data cut to `length` bytes and the framing mended:
// the row count stays, so the rows run out before it does.
std::string withRowDataCut(std::string_view packet, std::size_t length)
{
    const ds::PacketContents contents = ds::readPacket(packet);
    std::string out(packet.substr(0, contents.rowDataOffset - ds::rowcodec::kRowCountsBytes));
    char counts[ds::rowcodec::kRowCountsBytes];
    ds::rowcodec::putU64(counts, contents.rowCount);
    ds::rowcodec::putU64(counts + 8, length);
    out.append(counts, sizeof counts);
    out += packet.substr(contents.rowDataOffset, length);
    return out.append(ds::kPacketEndMarker, ds::rowcodec::kEndMarkerBytes);
}

void writeBytes(const fs::path& file, std::string_view bytes)
{
    writePacket(file, ds::DataPacket{ds::ByteBuffer(bytes.data(), bytes.size())});
}

// Rows of texts and blobs only, which the reader checks the quick way (no bounds
// check per value) while enough bytes are left, whole and damaged in the ways
// that quick way must still see: cut inside a value, a length one byte too long
// at the end, and random bytes changed.
void writeTextPackets(const fs::path& corpus, ado::TADOConnection& connection)
{
    execute(connection, "create table texts(a varchar(200), b text, c blob)");
    execute(connection,
            "with recursive n(i) as (select 0 union all select i + 1 from n where i < 40)"
            " insert into texts select substr(printf('%.200c', 'x'), 1, (i % 9) * 15),"
            " case when i % 4 = 0 then null else '螺絲' || i end,"
            " case when i % 13 = 0 then zeroblob(200) else substr(x'00010203fffe', 1, i % 7) end from n");
    const ds::DataPacket whole = providerPacket(connection, "select * from texts");
    writePacket(corpus / "texts.packet", whole);

    const std::string_view bytes = whole.bytes();
    const ds::PacketContents contents = ds::readPacket(bytes);
    writeBytes(corpus / "texts-cut.packet", withRowDataCut(bytes, contents.rowDataLength * 2 / 3));

    // The last value's length one more than the bytes left.
    std::string overlong(bytes);
    const std::size_t rowDataEnd = contents.rowDataOffset + contents.rowDataLength;
    std::size_t lastValue = contents.rowDataOffset;
    for (std::size_t pos = lastValue; pos < rowDataEnd;) {
        const char* in = bytes.data() + pos;
        lastValue = pos;
        const std::uint64_t length = ds::rowcodec::getVarint(in);
        pos = std::size_t(in - bytes.data()) + (length == 0 ? 0 : std::size_t(length - 1));
    }
    if (static_cast<unsigned char>(overlong[lastValue]) + 1u >= ds::rowcodec::kOneByteLengthLimit)
        throw std::runtime_error("the text rows' last value has no one-byte length");
    ++overlong[lastValue];
    writeBytes(corpus / "texts-overlong.packet", overlong);

    std::string random(bytes);
    std::mt19937 generator(20261219);
    for (int i = 0; i < 3; ++i)
        random[contents.rowDataOffset + generator() % contents.rowDataLength] = static_cast<char>(generator());
    writeBytes(corpus / "texts-random.packet", random);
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
                        ds::DataPacket{ds::ByteBuffer(packet.bytes().data(), packet.bytes().size() - 200)});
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

    writeTextPackets(corpus, connection);
}

int run(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", kProgram);
        return 2;
    }
    const fs::path scratch = fs::temp_directory_path() / ("itemload-corpus-" + std::to_string(::getpid()));
    int exitCode = 0;
    try {
        fs::create_directories(argv[1]);
        fs::create_directories(scratch);
        makeCorpus(argv[1], scratch);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.what());
        exitCode = 1;
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return exitCode;
}

} // namespace

int main(int argc, char** argv)
{
    return tools::exitCodeAfterFlushing(kProgram, run(argc, argv));
}
