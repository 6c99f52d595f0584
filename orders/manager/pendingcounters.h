#pragma once

#include "pooltasks.h"

#include <QJsonArray>
#include <QObject>
#include <QString>

// The numbers of orders and print pages still waiting on the tablet, counted in the data
// folder on the global thread pool. The statistics are written and the signals emitted
// there, on the pool thread.
class PendingCounters : public QObject
{
    Q_OBJECT

public:
    // dataDir is the order manager's data folder and ends with "/".
    explicit PendingCounters(const QString &dataDir, QObject *parent = nullptr);

    void update();

signals:
    void setPendingPrintOrders(const QJsonArray &pending_print_orders);
    void setPendingOrdersCount(const QString &pending_orders);
    void setPendingPrescriptionCount(int count);
    void setPendingAdmissionCount(int count);

private:
    QString m_dataDir;
    // Counts in flight; the destructor waits for them.
    PoolTasks m_tasks;
};
