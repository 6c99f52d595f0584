/*
 * Holds paper-types calls while the pool makes the forms folder, then hands all waiting calls back
 * in one signal and remembers them, so each one is let out afterwards without a second check.
 */
#include "formsfolder.h"

#include "pooltasks.h"

#include <QFileInfo>
#include <QtDebug>

#include <utility>

FormsFolder::FormsFolder(const QString &path, PoolTasks &tasks, QObject *parent)
    : QObject(parent)
    , m_path(path)
    , m_tasks(tasks)
{
}

bool FormsFolder::letsOut(const processItem &item)
{
    // A handed-back item is consumed here, one copy per letting out; other processes never reach
    // that list.
    if (item.process != PAPER_TYPES || m_handedBack.removeOne(item) || QFileInfo(m_path).isDir())
        return true;
    if (!m_waiting.contains(item))
        m_waiting.append(item);
    if (m_making)
        return false;
    m_making = true;
    m_tasks.post(
        this, [path = m_path] { return makePrivateDirectory(path); },
        [this](bool made) {
            m_making = false;
            if (!made)
                qWarning().noquote() << "The folder of the paper forms can not be made, the paper types are"
                                     << "fetched without their forms:" << m_path;
            m_handedBack += m_waiting;
            emit handedBack(std::exchange(m_waiting, {}));
        });
    return false;
}

void FormsFolder::dropWaiting()
{
    m_waiting.clear();
    m_handedBack.clear();
}
