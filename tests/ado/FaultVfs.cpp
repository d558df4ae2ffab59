/*
 * Wraps SQLite's default VFS in a second one that forwards its calls, with a wrapper around each
 * opened file so that reads, writes and syncs can be checked against one armed fault. The
 * constructor keeps the default VFS in `real` and registers `faulty` in its place; vfsOpen then
 * tags each file with its kind and gives it kMethods. The fault, `real` and `faulty` are shared by
 * the whole process, so arm() also reaches files that are already open.
 */
#include "FaultVfs.h"

#include <cstring>

namespace adotest {
namespace {

struct Fault {
    bool armed = false;
    bool fired = false;
    FaultyCall call = FaultyCall::Read;
    // One SQLITE_OPEN_* kind bit; it has to equal File::kind exactly to match.
    int fileKind = 0;
    int code = 0;
};
Fault fault;
sqlite3_vfs* real = nullptr;
sqlite3_vfs faulty;

struct File {
    // Must stay the first member: SQLite knows the object only as a sqlite3_file*, and the casts
    // to File* rely on both having the same address.
    sqlite3_file base;
    int kind;
    sqlite3_file* real; // allocated right after this, szOsFile bytes of the system's layer
};

sqlite3_file* realOf(sqlite3_file* file)
{
    return reinterpret_cast<File*>(file)->real;
}

// The code the call fails with now, or SQLITE_OK.
int failure(sqlite3_file* file, FaultyCall call, int ioError)
{
    // Call and kind must both match, or the fault stays armed for a later call. Armed for Sync on
    // SQLITE_OPEN_MAIN_JOURNAL, it lets the journal's writes and the database's syncs pass; the
    // journal's first sync gets SQLITE_IOERR_FSYNC and its second reaches the disk layer.
    if (!fault.armed || fault.call != call || reinterpret_cast<File*>(file)->kind != fault.fileKind)
        return SQLITE_OK;
    // Disarmed before the error is returned, so a retry or the rollback that follows the failure
    // works on a healthy file.
    fault.armed = false;
    fault.fired = true;
    return fault.code != 0 ? fault.code : ioError;
}

int fileClose(sqlite3_file* f)
{
    // The inner file has no methods when its open failed, and then there is nothing to close.
    const int rc = realOf(f)->pMethods ? realOf(f)->pMethods->xClose(realOf(f)) : SQLITE_OK;
    return rc;
}
int fileRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset)
{
    const int rc = failure(f, FaultyCall::Read, SQLITE_IOERR_READ);
    return rc != SQLITE_OK ? rc : realOf(f)->pMethods->xRead(realOf(f), out, amount, offset);
}
int fileWrite(sqlite3_file* f, const void* in, int amount, sqlite3_int64 offset)
{
    const int rc = failure(f, FaultyCall::Write, SQLITE_IOERR_WRITE);
    return rc != SQLITE_OK ? rc : realOf(f)->pMethods->xWrite(realOf(f), in, amount, offset);
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int fileSync(sqlite3_file* f, int flags)
{
    const int rc = failure(f, FaultyCall::Sync, SQLITE_IOERR_FSYNC);
    return rc != SQLITE_OK ? rc : realOf(f)->pMethods->xSync(realOf(f), flags);
}
int fileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int fileLock(sqlite3_file* f, int lock)
{
    return realOf(f)->pMethods->xLock(realOf(f), lock);
}
int fileUnlock(sqlite3_file* f, int lock)
{
    return realOf(f)->pMethods->xUnlock(realOf(f), lock);
}
int fileCheckReservedLock(sqlite3_file* f, int* out)
{
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int fileControl(sqlite3_file* f, int op, void* arg)
{
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int fileSectorSize(sqlite3_file* f)
{
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int fileDeviceCharacteristics(sqlite3_file* f)
{
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
int fileShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    return realOf(f)->pMethods->xShmMap(realOf(f), region, size, extend, out);
}
int fileShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void fileShmBarrier(sqlite3_file* f)
{
    realOf(f)->pMethods->xShmBarrier(realOf(f));
}
int fileShmUnmap(sqlite3_file* f, int remove)
{
    return realOf(f)->pMethods->xShmUnmap(realOf(f), remove);
}
int fileFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    // Pages SQLite reads through a memory map come this way and not through fileRead, so an armed
    // Read doesn't see them.
    return realOf(f)->pMethods->xFetch(realOf(f), offset, amount, out);
}
int fileUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page)
{
    return realOf(f)->pMethods->xUnfetch(realOf(f), offset, page);
}

// Version 3 tells SQLite that the shared memory methods, which WAL mode uses, and the fetch pair
// are present. The order is that of sqlite3_io_methods.
const sqlite3_io_methods kMethods = {3,
                                     fileClose,
                                     fileRead,
                                     fileWrite,
                                     fileTruncate,
                                     fileSync,
                                     fileSize,
                                     fileLock,
                                     fileUnlock,
                                     fileCheckReservedLock,
                                     fileControl,
                                     fileSectorSize,
                                     fileDeviceCharacteristics,
                                     fileShmMap,
                                     fileShmLock,
                                     fileShmBarrier,
                                     fileShmUnmap,
                                     fileFetch,
                                     fileUnfetch};

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* file = reinterpret_cast<File*>(f);
    constexpr int kKinds = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TRANSIENT_DB
        | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_SUBJOURNAL | SQLITE_OPEN_SUPER_JOURNAL
        | SQLITE_OPEN_WAL;
    // Keeps just the kind bit and drops the access flags: READWRITE, CREATE and MAIN_DB together
    // are 0x106, which leaves 0x100, SQLITE_OPEN_MAIN_DB.
    file->kind = flags & kKinds;
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    // SQLite's allocation isn't relied on to be zeroed: if xOpen fails before it sets pMethods,
    // the test below must find null there.
    std::memset(file->real, 0, std::size_t(real->szOsFile));
    const int rc = real->xOpen(real, name, file->real, flags, outFlags);
    // Only a file the system's layer opened gets methods, so that SQLite closes only what is open.
    file->base.pMethods = file->real->pMethods ? &kMethods : nullptr;
    return rc;
}
int vfsDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    return real->xDelete(real, name, syncDir);
}
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return real->xAccess(real, name, flags, out);
}
int fullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return real->xFullPathname(real, name, size, out);
}
void* dlOpen(sqlite3_vfs*, const char* name)
{
    return real->xDlOpen(real, name);
}
void dlError(sqlite3_vfs*, int size, char* out)
{
    real->xDlError(real, size, out);
}
void (*dlSym(sqlite3_vfs*, void* handle, const char* symbol))(void)
{
    return real->xDlSym(real, handle, symbol);
}
void dlClose(sqlite3_vfs*, void* handle)
{
    real->xDlClose(real, handle);
}
int randomness(sqlite3_vfs*, int size, char* out)
{
    return real->xRandomness(real, size, out);
}
int vfsSleep(sqlite3_vfs*, int microseconds)
{
    return real->xSleep(real, microseconds);
}
int currentTime(sqlite3_vfs*, double* out)
{
    return real->xCurrentTime(real, out);
}
int lastError(sqlite3_vfs*, int size, char* out)
{
    return real->xGetLastError(real, size, out);
}
int currentTimeInt64(sqlite3_vfs*, sqlite3_int64* out)
{
    return real->xCurrentTimeInt64(real, out);
}

} // namespace

FaultVfs::FaultVfs()
{
    real = sqlite3_vfs_find(nullptr);
    // Version 2 makes SQLite use currentTimeInt64; the three nulls at the end are the system call
    // hooks of version 3. The file size covers both layers in one block, File first and the inner
    // file behind it: with a File of 24 bytes and an inner one of 120, SQLite allocates 144.
    faulty = sqlite3_vfs{2,
                         int(sizeof(File)) + real->szOsFile,
                         real->mxPathname,
                         nullptr,
                         "itemload-test-faults",
                         nullptr,
                         vfsOpen,
                         vfsDelete,
                         vfsAccess,
                         fullPathname,
                         dlOpen,
                         dlError,
                         dlSym,
                         dlClose,
                         randomness,
                         vfsSleep,
                         currentTime,
                         lastError,
                         currentTimeInt64,
                         nullptr,
                         nullptr,
                         nullptr};
    fault = Fault{};
    // Comes after the lookup of `real`, which would otherwise find `faulty` itself and forward
    // every call back to it.
    sqlite3_vfs_register(&faulty, 1);
}

FaultVfs::~FaultVfs()
{
    // Unregistering the default leaves SQLite to pick another, so the earlier one is registered
    // again to make it the default for certain.
    sqlite3_vfs_unregister(&faulty);
    sqlite3_vfs_register(real, 1);
}

void FaultVfs::arm(FaultyCall call, int fileKind, int code)
{
    // Replaces a fault still waiting and clears fired(), so each arming is judged by itself.
    fault = Fault{true, false, call, fileKind, code};
}

bool FaultVfs::fired() const
{
    // Stays true until the next arm() or a new FaultVfs; false after an action means no matching
    // call was made.
    return fault.fired;
}

} // namespace adotest
