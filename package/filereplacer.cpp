/*
 * Device replacement: DurableFile::write with no extra options, true only when it reports Written.
 */
#include "filereplacer.h"

#include "durablefile.h"

bool DurableReplacer::replace(
    const QString &path, const QByteArray &bytes, mode_t mode, const std::function<bool()> &mayReplace)
{
    return DurableFile::write(path, bytes, mode, {}, mayReplace) == DurableFile::Written;
}
