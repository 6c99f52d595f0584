#pragma once

#include "childprocess.h"

#include <QByteArray>
#include <QString>

#include <memory>

// A write of another process, held where it matters: a child process (the test program started
// again, see isChild()) replaces a file as every durable replacement of the programs does
// (DurableFile::write) and stops once the new bytes are complete in its temporary file, before
// it renames that file over the target. The test then lets it finish, or kills it there as a
// crash or a power cut would.
class HeldWrite
{
public:
    HeldWrite();
    ~HeldWrite();
    HeldWrite(const HeldWrite &) = delete;
    HeldWrite &operator=(const HeldWrite &) = delete;

    // Starts the child's replacement of path with bytes and waits until it is held there; false
    // when it did not get there.
    bool start(const QString &path, const QByteArray &bytes);
    // The child's temporary file beside the target (empty when none was seen), as it was named
    // while held.
    QString temporaryFile() const;
    // Lets the held write go on; true once the child reports the file replaced, false when it
    // reports a failure.
    bool finish();
    // Kills the child while it is held: its temporary file stays behind, as after a crash.
    bool crash();

    // In the test program's main(): whether this run is such a child, and its work.
    static bool isChild(int argc, char **argv);
    static int childMain(int argc, char **argv);

private:
    std::unique_ptr<LineProcess> m_child;
    QString m_temporary;
};
