#pragma once

#include "filechangewatch.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// The working ink file of the page open for writing, held open while the page is open, so
// that a pen segment costs one write(2) instead of an open, a write and a close. Nothing is
// buffered: what append() accepted is in the file when it returns.
//
// A file that was removed or replaced since it was opened (a discarded or saved page whose
// file is made again under the same name) is let go, and the next append opens the file at
// the path anew. The kernel's notices about the file tell of it (a small thread waits for
// them), so a segment costs no system call besides the write; the file is looked at only
// after a notice, or at every append where notices are not to be had. Segments appended
// between another program's removal and its notice (the moment the waiting thread needs to
// wake) went with the removed file, as if the removal had come that moment later. The
// program's own removals let go of the file first (closeIfAt), so they never race a segment.
class InkFileAppender : public QObject
{
    Q_OBJECT

public:
    explicit InkFileAppender(QObject *parent = nullptr);
    ~InkFileAppender() override;

    // Appends data to the file at path, created when missing; true when all of it was written.
    bool append(const QString &path, const QByteArray &data);
    // Lets go of the file (its page was closed).
    void close();
    // Lets go of the file if it is the one at path (that file is being removed).
    void closeIfAt(const QString &path);

signals:
    // The file held for path was found removed or replaced, and let go.
    void fileLost(const QString &path);

private:
    bool open(const QString &path);
    // Lets go of the file if it is no longer the one at its path.
    void checkFile();
    void takeNotice();

    QString m_path;
    int m_fd = -1;
    // Device and inode of the file held.
    quint64 m_device = 0;
    quint64 m_inode = 0;
    bool m_watched = false; // notices about the file held come from m_watch
    FileChangeWatch m_watch;
};
