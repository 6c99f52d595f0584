/*
 * Keeps the resident list. Cached page files are parsed into m_pages and merged into the model and
 * the summaries. load and nextPage queue list pages. merge rebuilds the list from the cache and
 * reads only the arrived page again when the folder otherwise matches what was already read.
 * saveRecords hands the arrived page's records to the cache folder's writes as one batch. When the
 * batch's ticket reports, it starts the prefetch and calls recordsSaved. m_context ties those
 * reports to this object.
 */
#include "residentlist.h"

#include "cachepages.h"
#include "datafiles.h"
#include "filemanager.h"
#include "residentmodel.h"
#include "residentrecords.h"
#include "residentsortfilterproxymodel.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QtDebug>

namespace {
const QString kFirstPage = QStringLiteral("1");
} // namespace

ResidentList::ResidentList(const CacheFolder &cache, ResidentModel *model,
    ResidentSortFilterProxyModel *proxy, QueueCall queue, OpenDetails openDetails,
    std::function<void()> recordsSaved)
    : m_cache(cache)
    , m_dataDir(cache.dir())
    , m_model(model)
    , m_proxy(proxy)
    , m_queue(std::move(queue))
    , m_openDetails(std::move(openDetails))
    , m_recordsSaved(std::move(recordsSaved))
    , m_prefetch(m_openDetails)
    , m_context(std::make_unique<QObject>())
{
}

ResidentList::~ResidentList()
{
    // The writes hold nothing of this object: they end on their own (or are stopped with the
    // data folder's other writes), and their end reports to nobody.
    m_cache.writes().forget(m_context.get());
}

bool ResidentList::load()
{
    qInfo() << "getting resident list";
    const QString firstPage = m_dataDir + DataFiles::residentListPage(kFirstPage);
    if (FileManager::file_exists(firstPage)) {
        // A page that cannot be read (a write cut short) is no cached list: it is asked for again.
        if (!FileManager::loadJson(firstPage, true).isNull()) {
            qInfo() << "residentList exist no need to call api";
            return true;
        }
        qWarning() << "the cached first page of the resident list cannot be read: asked for again";
        QFile::remove(firstPage);
    }
    m_queue(MidHigh, PATIENT_LIST, kFirstPage, QString(), QString());
    return false;
}

bool ResidentList::merge(const QString &page_no, bool update)
{
    qInfo() << "TabletAdapter::prepareResidentList";
    const QString arrived = DataFiles::residentListPage(page_no);
    // Without update, or when the arrived page cannot be read on its own, every page file is read
    // again.
    if (!update || !readArrivedPage(arrived))
        readAllPages();
    publish();
    const auto page = m_pages.find(arrived);
    // Without update, or when the arrived page is not among the pages read, nothing is written and
    // the list counts as complete.
    if (!update || page == m_pages.end())
        return true;
    // Only page "1" carries the other pages' records along, so that a fresh first page prefetches
    // every cached resident; any other page writes only its own records.
    const bool prefetch = page_no == kFirstPage;
    QVector<QVector<QJsonObject>> others; // the pages' own lists, shared, not copied
    if (prefetch) {
        for (const auto &entry : m_pages) {
            if (entry.first != arrived && !entry.second.records.isEmpty())
                others.append(entry.second.records);
        }
    }
    // An empty arrived page with no other records leaves nothing to write, so completion is
    // reported at once; otherwise merge returns false until recordsSaved runs.
    if (page->second.records.isEmpty() && others.isEmpty())
        return true;
    saveRecords(page->second.records, others, prefetch);
    return false;
}

QStringList ResidentList::pageFiles() const
{
    return QDir(m_dataDir).entryList({ DataFiles::listPages(DataFiles::residentListPrefix) }, QDir::Files);
}

ResidentList::Page ResidentList::readPage(const QString &name) const
{
    return pageOf(FileManager::loadJson(m_dataDir + name, true));
}

ResidentList::Page ResidentList::pageOf(const QJsonDocument &document)
{
    Page page;
    // Rows, summaries and records are appended together, so index i of each belongs to the same
    // record; parsePage relies on this.
    for (const QJsonValue &value : ResidentRecords::responseArray(document, QStringLiteral("patientData"))) {
        const QJsonObject record = value.toObject();
        page.rows.append(ResidentRecords::residentRow(record));
        page.summaries.append(ResidentRecords::residentSummary(record));
        page.records.append(record);
    }
    return page;
}

bool ResidentList::readArrivedPage(const QString &name)
{
    // Before the first full read nothing is kept, so the arrived page cannot be merged on its own.
    if (!m_read)
        return false;
    const QStringList files = pageFiles();
    if (!files.contains(name))
        return false;
    for (const QString &file : files) {
        // A page on disk that was never read, other than the arrived one, means the folder
        // changed.
        if (file != name && m_pages.find(file) == m_pages.end())
            return false;
    }
    // Example: with three pages read and a new page 4 arriving, expected is 4 and four files must
    // be on disk; if page 2 arrives again, expected stays 3.
    const int expected = int(m_pages.size()) + (m_pages.find(name) == m_pages.end() ? 1 : 0);
    if (files.size() != expected)
        return false;
    m_pages[name] = readPage(name);
    return true;
}

void ResidentList::readAllPages()
{
    m_pages.clear();
    for (const QString &name : pageFiles())
        m_pages[name] = readPage(name);
    m_read = true;
}

void ResidentList::publish()
{
    QVector<ResidentModelItem> rows;
    QJsonArray summaries;
    // m_pages is ordered by file name ignoring case, so the rows follow that order.
    for (const auto &entry : m_pages) {
        rows += entry.second.rows;
        for (const QJsonValue &summary : entry.second.summaries)
            summaries.append(summary);
    }
    m_summaries = summaries;
    m_model->updateModel(rows);
    if (m_proxy->sourceModel() != m_model)
        m_proxy->setSourceModel(m_model);
}

void ResidentList::saveRecords(
    const QVector<QJsonObject> &records, const QVector<QVector<QJsonObject>> &others, bool prefetch)
{
    // Each call gets a new batch number, so the report can tell whether a newer prefetching batch
    // came after it.
    const quint64 batch = ++m_batches;
    if (prefetch)
        m_prefetchBatch = batch;
    const FileWrites &writes = m_cache.writes();
    // The residents' codes in the list's order, filled off the GUI thread before the report.
    const auto codes = std::make_shared<QStringList>();
    // Reports once every write below has ended (or was dropped): the last copy goes with it.
    FileWrites::Ticket ticket = writes.ticket(m_context.get(), [this, prefetch, batch, codes] {
        if (prefetch && batch == m_prefetchBatch)
            m_prefetch.start(*codes);
        m_recordsSaved();
    });
    // The records go over as they are; their codes, file names and writes are worked out on
    // another thread, so the GUI thread's part does not grow with the list.
    writes.putBatch(
        [dir = m_dataDir, records, others, codes, ticket = std::move(ticket)] {
            return recordWrites(dir, records, others, *codes, ticket);
        },
        FileWrites::Turn::Bulk);
}

FileWrites::Items ResidentList::recordWrites(const QString &dataDir, const QVector<QJsonObject> &records,
    const QVector<QVector<QJsonObject>> &others, QStringList &codes, const FileWrites::Ticket &ticket)
{
    FileWrites::Items items;
    QSet<QString> listed;
    const auto add = [&](const QJsonObject &record, bool onlyWhenMissing) {
        const QString code = ResidentRecords::residentRow(record).code;
        const QString file = ResidentRecords::residentFile(code);
        if (file.isEmpty()) {
            qWarning() << "resident record not saved: its code cannot be a file name";
            return;
        }
        // A resident on both the arrived page and another page is listed once, where it first
        // appears, but a write is added for each record.
        if (!listed.contains(code)) {
            listed.insert(code);
            codes << code;
        }
        FileWrites::Item item;
        item.file = file;
        // Each write holds a copy of the ticket, so the report waits for the last of them.
        item.write = [path = dataDir + file, record, onlyWhenMissing, ticket] {
            // The existence check runs when the write runs, so a file that was written in the
            // meantime is left as it is.
            if (!onlyWhenMissing || !QFile::exists(path))
                FileManager::saveJson(QJsonDocument(record), path, true);
        };
        // A record of another page stays as its own page or its details reply left it; a write
        // of it on its way carries a newer one.
        item.onlyWhenIdle = onlyWhenMissing;
        items.append(std::move(item));
    };
    for (const QJsonObject &record : records)
        add(record, false);
    for (const QVector<QJsonObject> &page : others) {
        for (const QJsonObject &record : page)
            add(record, true);
    }
    return items;
}

ResidentList::Page ResidentList::parsePage(const QJsonDocument &document, const QString &page_no, bool update)
{
    const Page page = pageOf(document);
    if (!update)
        return page;
    for (int i = 0; i < page.records.size(); ++i) {
        const QString code = page.rows.at(i).code;
        const QString file = ResidentRecords::residentFile(code);
        if (file.isEmpty()) {
            qWarning() << "resident record not saved: its code cannot be a file name";
            continue;
        }
        m_cache.save(QJsonDocument(page.records.at(i)), file);
        if (page_no == kFirstPage)
            m_openDetails(code, TotalSync);
    }
    return page;
}

bool ResidentList::nextPage(int lastPageDownloaded, const QString &residentsCount)
{
    qInfo() << "TabletAdapter::getResidentsPage next to" << lastPageDownloaded;
    bool counted = false;
    // A count that is not a number reads as 0, which makes remaining negative, so no further page
    // is asked for.
    const int count = residentsCount.toInt(&counted);
    // Example: with 120 residents, after page 2 remaining is 20 and page 3 is queued; after page 3
    // it is -30 and the list is complete.
    const int remaining = count - kPageSize * lastPageDownloaded;
    if (remaining >= 1) {
        m_queue(MidHigh, PATIENT_LIST, QString::number(lastPageDownloaded + 1), QString(), QString());
        return false;
    }
    // The list is complete. Without a known count the pages cached beyond it may still be
    // the facility's: they stay.
    return counted
        && CachePages::removeAfter(m_dataDir, DataFiles::residentListPrefix, lastPageDownloaded) > 0;
}
void ResidentList::refresh()
{
    m_queue(High, PATIENT_LIST, kFirstPage, QString(), QString());
}

QString ResidentList::openFirstResident()
{
    // An empty or fully filtered list gives an empty code and asks for nothing.
    if (m_proxy->rowCount() < 1)
        return QString();
    // The code is read as text from column 5 of the first row, in the order the proxy sorts and
    // filters.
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
    // Example: page_no 2 covers summaries 50 to 99. Only indices up to 49 (page 1) go at
    // TotalSync, so every resident here goes at HighDynamicSync.
    int i = kPageSize * (page_no - 1);
    for (; i < kPageSize * page_no && i < m_summaries.size(); ++i)
        m_openDetails(m_summaries.at(i).toObject().value(QStringLiteral("patient_code")).toString(),
            i <= kPageSize - 1 ? TotalSync : HighDynamicSync);
    if (i < kPageSize * page_no)
        qInfo().noquote()
            << QStringLiteral("var=%1, m_patientsInfoList.size()=%2").arg(i).arg(m_summaries.size());
}
