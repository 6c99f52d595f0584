#pragma once

#include "processitem.h"

#include <QList>
#include <QObject>
#include <QString>

class PoolTasks;

// The folder the paper forms are downloaded into, there before the paper types' call goes out
// (the downloads of its reply take no folder that is not there). It is made on the pool, so that
// a disk that takes no writes holds no caller up: the calls that need it wait here meanwhile and
// are handed back once it is there. When it cannot be made, that is logged and the calls are
// handed back all the same: they go out, and their forms are not downloaded.
class FormsFolder : public QObject
{
    Q_OBJECT

public:
    FormsFolder(const QString &path, PoolTasks &tasks, QObject *parent = nullptr);

    // True when item may go out now: it needs no folder, the folder is there, or item was handed
    // back. Otherwise item waits here, and the folder is made unless that is under way.
    bool letsOut(const processItem &item);
    // True while calls wait for the folder.
    bool holdsCalls() const { return !m_waiting.isEmpty(); }
    // The calls waiting are dropped (the queue is cleared); a making under way hands back none.
    void dropWaiting();

signals:
    // The folder's making ended: the calls that waited for it go out when their turn comes.
    void handedBack(const QList<processItem> &items);

private:
    const QString m_path;
    PoolTasks &m_tasks;
    QList<processItem> m_waiting;
    // Handed back, not yet let out: they go without the folder.
    QList<processItem> m_handedBack;
    bool m_making = false;
};
