#pragma once

#include <QByteArray>
#include <QString>

// The working ink file of the page open for writing, held open while the page is open, so
// that a pen segment costs one write(2) instead of an open, a write and a close. Nothing is
// buffered: what append() accepted is in the file when it returns.
//
// A file that was removed since it was opened (a discarded or saved page whose file is made
// again under the same name) is noticed at the next append, which then opens the new file.
class InkFileAppender
{
public:
    InkFileAppender() = default;
    ~InkFileAppender();

    InkFileAppender(const InkFileAppender &) = delete;
    InkFileAppender &operator=(const InkFileAppender &) = delete;

    // Appends data to the file at path, created when missing; true when all of it was written.
    bool append(const QString &path, const QByteArray &data);
    // Lets go of the file (its page was closed).
    void close();

private:
    bool open(const QString &path);

    QString m_path;
    int m_fd = -1;
};
