#include "residentlist.h"

#include "cachepages.h"
#include "filemanager.h"
#include "residentmodel.h"
#include "residentrecords.h"
#include "residentsortfilterproxymodel.h"

#include <QtDebug>

namespace {
const QString kFirstPage = QStringLiteral("1");
const QString kPagePrefix = QStringLiteral("residentList_");
} // namespace

ResidentList::ResidentList(const QString &dataDir, ResidentModel *model, ResidentSortFilterProxyModel *proxy,
    QJsonArray &summaries, QueueCall queue, OpenDetails openDetails, std::function<void()> merged)
    : m_dataDir(dataDir)
    , m_model(model)
    , m_proxy(proxy)
    , m_summaries(summaries)
    , m_queue(std::move(queue))
    , m_openDetails(std::move(openDetails))
    , m_merged(std::move(merged))
{
}

void ResidentList::load()
{
    qInfo() << "getting resident list";
    if (FileManager::file_exists(m_dataDir + kPagePrefix + QStringLiteral("1.jbin"))) {
        qInfo() << "residentList exist no need to call api";
        merge(kFirstPage, false);
        return;
    }
    m_queue(MidHigh, PATIENT_LIST, kFirstPage, QString(), QString());
}

void ResidentList::merge(const QString &page_no, bool update)
{
    qInfo() << "TabletAdapter::prepareResidentList";
    QJsonArray summaries;
    QVector<ResidentModelItem> rows;
    CachePages::forEach(m_dataDir, kPagePrefix + QStringLiteral("*.jbin"),
        [&](const QJsonDocument &page) { rows += parsePage(page, summaries, page_no, update); });
    m_summaries = summaries;
    m_model->updateModel(rows);
    m_proxy->setSourceModel(m_model);
    m_merged();
}

QVector<ResidentModelItem> ResidentList::parsePage(
    const QJsonDocument &page, QJsonArray &summaries, const QString &page_no, bool update)
{
    QVector<ResidentModelItem> rows;
    for (const QJsonValue &value : ResidentRecords::responseArray(page, QStringLiteral("patientData"))) {
        const QJsonObject record = value.toObject();
        const ResidentModelItem row = ResidentRecords::residentRow(record);
        summaries.append(ResidentRecords::residentSummary(record));
        rows.append(row);
        if (!update)
            continue;
        const QString file = ResidentRecords::residentFile(row.code);
        if (file.isEmpty()) {
            qWarning() << "resident record not saved: its code cannot be a file name";
            continue;
        }
        FileManager::saveJson(QJsonDocument(record), m_dataDir + file, true);
        if (page_no == kFirstPage)
            m_openDetails(row.code, TotalSync);
    }
    return rows;
}

void ResidentList::nextPage(int lastPageDownloaded, const QString &residentsCount)
{
    qInfo() << "TabletAdapter::getResidentsPage next to" << lastPageDownloaded;
    bool counted = false;
    const int count = residentsCount.toInt(&counted);
    const int remaining = count - kPageSize * lastPageDownloaded;
    if (remaining >= 1) {
        m_queue(MidHigh, PATIENT_LIST, QString::number(lastPageDownloaded + 1), QString(), QString());
        return;
    }
    // The list is complete. Without a known count the pages cached beyond it may still be
    // the facility's: they stay.
    if (counted && CachePages::removeAfter(m_dataDir, kPagePrefix, lastPageDownloaded) > 0)
        merge(QString::number(lastPageDownloaded), false);
}

void ResidentList::refresh()
{
    m_queue(High, PATIENT_LIST, kFirstPage, QString(), QString());
}

QString ResidentList::openFirstResident()
{
    if (m_proxy->rowCount() < 1)
        return QString();
    const QString code = m_proxy->index(0, 5).data().toString();
    m_openDetails(code, High);
    return code;
}

void ResidentList::totalSync(int page_no)
{
    qInfo().noquote() << QStringLiteral(
        "starting total sync for residents for page_no=%1, max_residents_count=%2")
                             .arg(page_no)
                             .arg(kPageSize);
    int i = kPageSize * (page_no - 1);
    for (; i < kPageSize * page_no && i < m_summaries.size(); ++i)
        m_openDetails(m_summaries.at(i).toObject().value(QStringLiteral("patient_code")).toString(),
            i <= kPageSize - 1 ? TotalSync : HighDynamicSync);
    if (i < kPageSize * page_no)
        qInfo().noquote()
            << QStringLiteral("var=%1, m_patientsInfoList.size()=%2").arg(i).arg(m_summaries.size());
}
