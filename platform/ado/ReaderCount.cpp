/*
 * Settles how many connections share one read: either the number in the connection string, checked
 * against its range, or an estimate from the result's size, the reader cost and the processors
 * open to this process.
 */
#include "ReaderCount.h"

#include "OleException.h"

#include "core/NumberText.h"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace ado {
namespace {

} // namespace

std::optional<std::size_t> readersSetting(const ConnectionString& settings)
{
    const std::optional<std::string> value = settings.value("Readers");
    if (!value)
        return std::nullopt;
    std::size_t readers = 0;
    if (value->empty() || value->front() == '+' || !core::parseNumber(*value, readers) || readers < 1
        || readers > kMaxReaders)
        throw EOleException(ErrorKind::Setting,
                            settings.messageAbout("Readers",
                                                  "The connection string's Readers is '" + *value
                                                      + "'; it must be a whole number from 1 to "
                                                      + std::to_string(kMaxReaders) + "."));
    return readers;
}

std::size_t usableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return std::size_t(std::max(CPU_COUNT(&set), 1));
    // Reached when the affinity call fails; hardware_concurrency() may return 0 for unknown, hence
    // the floor of 1.
    return std::max(std::thread::hardware_concurrency(), 1u);
}

std::size_t defaultReaders(std::uint64_t bytes, const ReaderCost& cost)
{
    const std::size_t most = std::max(usableProcessors(), cost.leastReaders);
    if (bytes < cost.leastBytes || most < 2)
        return 0;
    // One reader alone does a single read's work and starts besides: at least two.
    const std::uint64_t paying = std::max<std::uint64_t>(bytes / cost.bytesPerReader, 2);
    // With kServerReaderCost, 40 MiB pays for 10 readers, which 4 processors cut to 4. With
    // kFileReaderCost, 1.5 MiB divides to 1 and was raised to 2.
    return std::size_t(std::min<std::uint64_t>({paying, most, kMaxReaders}));
}

} // namespace ado
