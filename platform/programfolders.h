#pragma once

#include <QString>
#include <QStringList>

// The folders of an installed program, all named here. Each program lies in "<name>/bin" and
// keeps its settings in "conf/", its data in "data/" and its daily logs in "logs/" below that
// folder; the tablet application and the web manager lie side by side, so each finds the other
// as "<own folder>/../../<other name>/bin".
//
// A set made from an empty folder names nothing: every path it answers is empty, so nothing
// is ever written or changed at the machine's root for want of a program folder.
class ProgramFolders
{
public:
    explicit ProgramFolders(const QString &programDir);

    // This program's folders: those of PlatformPaths::applicationDir().
    static ProgramFolders own();

    // The folders of the program called name installed beside this one.
    ProgramFolders sibling(const QString &name) const;

    bool isEmpty() const { return m_dir.isEmpty(); }
    QString programDir() const { return m_dir; }
    // "<program folder>/conf/", "<program folder>/data/", "<program folder>/logs/".
    QString confDir() const;
    QString dataDir() const;
    QString logsDir() const;
    // The folders that hold what the program writes about users and residents (data and logs),
    // which no other account may read.
    QStringList privateDirs() const;

private:
    QString subDir(const char *name) const;

    QString m_dir;
};
