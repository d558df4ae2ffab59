#pragma once
#include <sqlite3.h>
#include <string>
#include <vector>

namespace ado::sqlite {

// A table a statement writes rows into, directly or through the triggers and
// foreign key actions it sets off.
struct WrittenTable {
    std::string schema;
    std::string name;
    bool inserts = false; // rows are inserted: every column gets a value
    std::vector<std::string> updates; // the columns its updates set
};

// What a statement writes, as SQLite's authorizer reports it while the statement
// (with its triggers and foreign key actions) is prepared.
struct Writes {
    std::vector<WrittenTable> tables;
    std::vector<WrittenTable> altered; // ALTER TABLE: an added column gives every row its default

    bool any() const { return !tables.empty() || !altered.empty(); }
};

// Records the writes of the statements prepared while it lives.
class WriteRecorder {
public:
    explicit WriteRecorder(sqlite3* db) : db_(db) { sqlite3_set_authorizer(db_, &WriteRecorder::record, this); }
    ~WriteRecorder() { sqlite3_set_authorizer(db_, nullptr, nullptr); }
    WriteRecorder(const WriteRecorder&) = delete;
    WriteRecorder& operator=(const WriteRecorder&) = delete;

    Writes writes;

private:
    static int record(void* self, int action, const char* first, const char* second, const char* schema,
                      const char* trigger);

    sqlite3* db_;
};

} // namespace ado::sqlite
