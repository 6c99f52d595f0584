/*
 * Counts the waiting prescription orders (.sbin), admission orders (.ajbin) and print pages (.png)
 * in the data folder on a pool task. It then stores the totals as statistics and emits them. The
 * statistics are set before any signal is emitted.
 */
#include "pendingcounters.h"

#include "datafiles.h"
#include "storeaccess.h"
#include "vocabulary.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

namespace {

// Pads counts below ten with a leading zero, so 7 gives "07" and 12 gives "12".
QString countText(int count)
{
    return count < 10 ? QStringLiteral("0%1").arg(count) : QString::number(count);
}

} // namespace

PendingCounters::PendingCounters(const QString &dataDir, QObject *parent)
    : QObject(parent)
    , m_dataDir(dataDir)
{
}

void PendingCounters::update()
{
    // The task captures a copy of the folder path taken when update() is called.
    const QString dataDir = m_dataDir;
    m_tasks.run([this, dataDir]() {
        const int prescriptions = QDir(dataDir + DataFiles::prescriptionOrdersFolder)
                                      .entryList({ QStringLiteral("*.sbin") }, QDir::Files)
                                      .size();
        const int admissions = QDir(dataDir + DataFiles::admissionOrdersFolder)
                                   .entryList({ QStringLiteral("*.ajbin") }, QDir::Files)
                                   .size();
        // A missing folder gives an empty list here and above, so its count is 0 and its text is
        // "00".
        const QFileInfoList pages = QDir(dataDir + DataFiles::printQueueFolder + QLatin1Char('/'))
                                        .entryInfoList({ QStringLiteral("*.png") }, QDir::Files);
        const QString ordersText = countText(prescriptions + admissions);
        const QString printText = countText(pages.size());
        QJsonArray records;
        for (const QFileInfo &page : pages) {
            // Each print page's record takes its date and time from the file's last modification.
            const QDateTime modified = page.lastModified();
            QJsonObject record;
            record[QStringLiteral("orderPath")] = page.absoluteFilePath();
            record[QStringLiteral("orderDate")] = modified.toString(RESIDENT_DATE_FORMAT);
            record[QStringLiteral("orderTime")] = modified.toString(TIME_FORMAT);
            records.append(record);
        }
        setStatistic(PENDING_ORDERS, ordersText);
        setStatistic(PENDING_PRINT_ORDERS, printText);
        emit setPendingOrdersCount(ordersText);
        emit setPendingPrintOrders(records);
        emit setPendingPrescriptionCount(prescriptions);
        emit setPendingAdmissionCount(admissions);
    });
}
