// Bytes into the item cache's data assignment. A rejected packet must leave the
// dataset closed and without columns; an accepted one must come back the same
// from its own encoding, cell by cell, and then take edits, appends and deletes.
#include "dataset/ClientDataSet.h"
#include "dataset/DataPacket.h"

#include "core/Exception.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Aborts rather than throws, so libFuzzer records the input as a crash and a replay stops at it.
// Unlike assert, it also works in builds with NDEBUG.
void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "packet fuzz: %s\n", what);
        std::abort();
    }
}

void checkSameRows(const ds::TClientDataSet& a, const ds::TClientDataSet& b, const char* what)
{
    // The counts must match before the loops, which index both datasets by the first one's counts.
    check(a.Fields().Count() == b.Fields().Count(), what);
    for (std::size_t c = 0; c < a.Fields().Count(); ++c)
        check(a.Fields()[c].Desc() == b.Fields()[c].Desc(), what);
    check(a.RecordCount() == b.RecordCount(), what);
    core::Variant left;
    core::Variant right;
    for (std::size_t row = 0; row < a.RecordCount(); ++row)
        for (std::size_t c = 0; c < a.Fields().Count(); ++c) {
            a.GetCellValue(row, c, left);
            b.GetCellValue(row, c, right);
            check(left == right, what);
        }
}

// Every field of the row being edited set from `source` (a row of `from`, or
// nulls when there is none); returns the values the fields then show.
std::vector<core::Variant> fillRow(ds::TClientDataSet& target, const ds::TClientDataSet& from, std::ptrdiff_t source)
{
    std::vector<core::Variant> shown;
    core::Variant value;
    for (std::size_t c = 0; c < target.Fields().Count(); ++c) {
        ds::TField& field = target.Fields()[c];
        if (source < 0)
            field.Clear();
        else {
            from.GetCellValue(static_cast<std::size_t>(source), c, value);
            field.SetValue(value);
        }
        shown.push_back(field.Value());
    }
    return shown;
}

void checkRowHolds(const ds::TClientDataSet& cache, std::size_t row, const std::vector<core::Variant>& values,
                   const char* what)
{
    core::Variant stored;
    for (std::size_t c = 0; c < values.size(); ++c) {
        cache.GetCellValue(row, c, stored);
        check(stored == values[c], what);
    }
}

void editAppendAndDelete(ds::TClientDataSet& cache, const ds::TClientDataSet& copy)
{
    const std::size_t rows = cache.RecordCount();
    // With 3 rows this is 2, so the first row takes the last row's values; with none it is -1,
    // which fillRow turns into nulls.
    const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(rows) - 1;

    cache.First();
    cache.Edit(); // in an empty dataset: an insert
    std::vector<core::Variant> values = fillRow(cache, copy, last);
    cache.Post();
    check(cache.RecordCount() == (rows == 0 ? 1 : rows), "an edited row changed the row count");
    checkRowHolds(cache, 0, values, "a posted edit reads back different");

    cache.Append();
    // The copy still holds the rows as they were before the edit, so the appended row gets the
    // first row's old values.
    values = fillRow(cache, copy, rows == 0 ? -1 : 0);
    cache.Post();
    const std::size_t appended = cache.RecordCount() - 1;
    check(static_cast<std::size_t>(cache.RecNo()) == appended, "an appended row is not current");
    checkRowHolds(cache, appended, values, "an appended row reads back different");

    // The appended row is still current and goes first, then the edited one. From 3 rows the count
    // runs 4, 3, 2; from none, the edit's insert and the append make 2, and both go.
    cache.Delete();
    cache.First();
    cache.Delete();
    check(cache.RecordCount() + 1 == (rows == 0 ? 1 : rows), "deleting two rows left the wrong count");

    ds::TClientDataSet again;
    again.SetData(cache.Data());
    checkSameRows(cache, again, "the edited rows came back different from their packet");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ds::TClientDataSet cache;
    // Only core::Exception counts as a refusal; any other exception escapes and fails the run.
    try {
        cache.SetData(ds::DataPacket{ds::ByteBuffer(reinterpret_cast<const char*>(data), size)});
    } catch (const core::Exception&) {
        check(!cache.Active() && cache.Fields().Count() == 0 && cache.FieldDefs().empty(),
              "a rejected packet left the dataset open or with columns");
        return 0;
    }
    // RecNo counts from 0 and is -1 when there are no rows.
    check(cache.Active() && cache.RecNo() == (cache.RecordCount() == 0 ? -1 : 0),
          "an accepted packet did not open on its first row");

    // The round trip starts from the dataset's own encoding, so an accepted input need not match
    // byte for byte what Data() makes of it.
    const ds::DataPacket encoded = cache.Data();
    ds::TClientDataSet copy;
    copy.SetData(ds::DataPacket{ds::ByteBuffer(encoded.bytes().data(), encoded.bytes().size())});
    checkSameRows(cache, copy, "a packet read back from the dataset's own encoding differs");
    check(copy.Data().bytes() == encoded.bytes(), "encoding the same rows twice gave different bytes");

    // Comes last because it changes the cache, which the checks above compare with the copy; the
    // copy then only supplies values.
    editAppendAndDelete(cache, copy);
    return 0;
}
