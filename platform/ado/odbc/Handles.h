#pragma once
#include <sql.h>
#include <sqlext.h>

#include <utility>

namespace ado::odbc {

// One ODBC handle of kind `Type` (SQL_HANDLE_ENV, _DBC, _STMT), freed with its owner.
template <SQLSMALLINT Type> class Handle {
public:
    Handle() = default;
    // Allocates a handle under `parent` (SQL_NULL_HANDLE for an environment); null when that fails.
    static Handle allocate(SQLHANDLE parent)
    {
        Handle handle;
        if (!SQL_SUCCEEDED(SQLAllocHandle(Type, parent, &handle.handle_)))
            handle.handle_ = SQL_NULL_HANDLE;
        return handle;
    }
    ~Handle() { reset(); }
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, SQLHANDLE(SQL_NULL_HANDLE))) {}
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, SQLHANDLE(SQL_NULL_HANDLE));
        }
        return *this;
    }

    SQLHANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != SQL_NULL_HANDLE; }
    void reset()
    {
        if (handle_ != SQL_NULL_HANDLE)
            SQLFreeHandle(Type, std::exchange(handle_, SQLHANDLE(SQL_NULL_HANDLE)));
    }
    // Forgets the handle without freeing it, for one its owner has freed already.
    void release() { handle_ = SQL_NULL_HANDLE; }

private:
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

using EnvironmentHandle = Handle<SQL_HANDLE_ENV>;
using ConnectionHandle = Handle<SQL_HANDLE_DBC>;
using StatementHandle = Handle<SQL_HANDLE_STMT>;

} // namespace ado::odbc
