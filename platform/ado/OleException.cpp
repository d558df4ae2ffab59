/*
 * Maps each error kind to a fixed name; the views point at string literals, so they stay valid
 * after the call.
 */
#include "OleException.h"

namespace ado {

std::string_view errorKindName(ErrorKind kind)
{
    // Without a default label, compilers can warn when a new kind has no case here.
    switch (kind) {
    case ErrorKind::Other: return "other";
    case ErrorKind::Setting: return "setting";
    case ErrorKind::NotFound: return "not found";
    case ErrorKind::Unreachable: return "unreachable";
    case ErrorKind::LoginRefused: return "login refused";
    case ErrorKind::Locked: return "locked";
    case ErrorKind::ReadOnly: return "read-only";
    case ErrorKind::Damaged: return "damaged";
    case ErrorKind::ConnectionLost: return "connection lost";
    case ErrorKind::ChangeRefused: return "change refused";
    case ErrorKind::StatementWrong: return "statement wrong";
    case ErrorKind::ValueWrong: return "value wrong";
    case ErrorKind::NoRow: return "no row";
    case ErrorKind::Resources: return "resources";
    }
    // Reached only by a value outside the enumerators, from a cast say.
    return "unknown";
}

} // namespace ado
