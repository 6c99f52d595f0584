#pragma once

#include <QList>
#include <QString>

// The syncs (fsync, fdatasync) of the files and folders under one folder, with whether the main
// thread asked for them. syncrecord.cpp's fsync and fdatasync take the place of the C library's in
// the test program it is compiled into: list it in that program's sources, never in a library.
namespace SyncRecord {

struct Sync
{
    QString path;
    bool onMainThread = false;
};

// Records from now on the syncs under folder (and of folder itself); forgets those before.
void watch(const QString &folder);
// The syncs recorded, in the order they were asked for.
QList<Sync> syncs();

} // namespace SyncRecord
