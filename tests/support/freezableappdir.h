#pragma once

#include "frozendisk.h"
#include "loopdisk.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

// A program folder on a disk of its own, which a test can freeze (FrozenDisk): empty when loop
// devices cannot be had (the reason is in skip). Given a folder, the disk is mounted there instead
// (a folder of a program folder a test has made, say), and appDir() is that folder.
class FreezableAppDir
{
public:
    explicit FreezableAppDir(int megabytes = 16, const QString &folder = QString())
    {
        m_skip = FrozenDisk::unavailableReason();
        if (!m_skip.isEmpty())
            return;
        const QString image = m_root.filePath(QStringLiteral("app.img"));
        m_appDir = folder.isEmpty() ? m_root.filePath(QStringLiteral("app")) : folder;
        QString error;
        if (!QDir().mkpath(m_appDir) || !LoopDisk::format(image, megabytes, &error)
            || !m_disk.mount(image, m_appDir))
            m_error = error + m_disk.error();
    }

    QString skip() const { return m_skip; }
    QString error() const { return m_error; }
    QString appDir() const { return m_appDir; }

private:
    QTemporaryDir m_root;
    LoopDisk m_disk;
    QString m_appDir;
    QString m_skip;
    QString m_error;
};
