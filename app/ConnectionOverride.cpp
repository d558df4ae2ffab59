#include "ConnectionOverride.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace app {
namespace {

// Far more than any settings file needs; a larger one is something else put in its place.
constexpr off_t kMostSettingsBytes = off_t(1) << 20;

// Why a file that stat() describes cannot be a settings file; empty when it can.
std::string unfitness(const struct stat& info)
{
    if (S_ISREG(info.st_mode))
        return info.st_size > kMostSettingsBytes ? "it is larger than 1 MiB" : "";
    if (S_ISDIR(info.st_mode))
        return "it is a folder, not a file";
    if (S_ISFIFO(info.st_mode))
        return "it is a FIFO, not a regular file";
    if (S_ISSOCK(info.st_mode))
        return "it is a socket, not a regular file";
    return "it is a device, not a regular file";
}

// Once a process: a program that makes several windows (the bench) says it once.
void warnIgnored(const std::string& file, const std::string& why)
{
    static std::set<std::string> said;
    const std::string warning = std::string(program_invocation_short_name) + ": the settings file '" + file
                                + "' is ignored: " + why + ".\n";
    if (said.insert(warning).second)
        std::fputs(warning.c_str(), stderr);
}

// The settings file opened for reading, when it is a readable regular file of
// reasonable size; else a warning on stderr. Never waits: a FIFO is not opened
// for its writer, and what is not a regular file is not read at all.
class SettingsFile {
public:
    explicit SettingsFile(const std::string& path)
    {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            if (errno != ENOENT)
                warnIgnored(path, std::string("it cannot be read: ") + std::strerror(errno));
            return;
        }
        if (const std::string why = unfitness(info); !why.empty()) {
            warnIgnored(path, why);
            return;
        }
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) {
            warnIgnored(path, std::string("it cannot be read: ") + std::strerror(errno));
            return;
        }
        // What was opened is looked at again: another file may have taken the name meanwhile.
        const std::string why = ::fstat(fd_, &info) != 0 ? std::string("it cannot be read: ") + std::strerror(errno)
                                                         : unfitness(info);
        if (!why.empty()) {
            warnIgnored(path, why);
            close();
        }
    }
    ~SettingsFile() { close(); }
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    bool usable() const { return fd_ >= 0; }
    // A name that opens the very file checked, whatever has become of its path since.
    QString checkedName() const { return QString("/proc/self/fd/%1").arg(fd_); }

private:
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    int fd_ = -1;
};

} // namespace

std::string itemConnectionString(std::string_view stored)
{
    if (const char* fromEnvironment = std::getenv("ITEMLOAD_CONNECTION"); fromEnvironment && *fromEnvironment)
        return fromEnvironment;

    const QString file =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/itemload/itemload.conf";
    const SettingsFile checked(file.toStdString());
    if (!checked.usable())
        return std::string(stored);
    // Read through the descriptor checked where the system offers one, else by the path.
    const QString name = QFileInfo(checked.checkedName()).isReadable() ? checked.checkedName() : file;
    const QSettings settings(name, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        warnIgnored(file.toStdString(), "it is not a settings file in the INI form");
        return std::string(stored);
    }
    // Qt's INI form reads an unquoted value with commas as a list.
    const QString value = settings.value("Connection/ConnectionString").toStringList().join(',');
    return value.isEmpty() ? std::string(stored) : value.toStdString();
}

} // namespace app
