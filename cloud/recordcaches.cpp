/*
 * Turns the server's resident, order and binder replies into files of the cache folder and signals
 * that they are there. key() picks which argument names the record for each process and file()
 * builds the file name from it, refusing names that are not safe; the handlers that check file()
 * return when it is empty. Most writes go through saveLater(), resident list pages through the
 * folder's writes queue keyed by file, and binder pages are saved at once before the page
 * trimming.
 */
#include "recordcaches.h"

#include "cachepages.h"
#include "datafiles.h"
#include "filemanager.h"
#include "safefilename.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
// The page sizes storeBinderPage hands CachePages along with a reply's row count.
constexpr int kPrescriptionPageSize = 100;
constexpr int kAdmissionPageSize = 50;
} // namespace

RecordCaches::RecordCaches(const CacheFolder &cache, QObject *parent)
    : QObject(parent)
    , m_cache(cache)
{
}

QString RecordCaches::key(const processItem &item)
{
    // Which argument holds the record's key differs by process; any process not listed has none.
    switch (item.process) {
    case PATIENT_LIST:
    case PATIENT_DETAILS:
    case BINDER_ADMISSION:
    case PATIENT_NEXT_PREV_PAGE_INFO:
        return item.arg1;
    case PATIENT_ORDER_DETAILS_PRESCRIPTION:
    case PATIENT_ORDER_DETAILS_ADMISSION:
        return item.arg2;
    case BINDER_PRESCRIPTION:
        return item.arg3;
    default:
        return QString();
    }
}

QString RecordCaches::file(const processItem &item)
{
    // Points at the DataFiles function that turns the key into a file name; the viewer list has
    // one fixed name and takes no key.
    QString (*name)(const QString &) = nullptr;
    switch (item.process) {
    case PATIENT_LIST:
        name = &DataFiles::residentListPage;
        break;
    case PATIENT_DETAILS:
        name = &DataFiles::resident;
        break;
    case PATIENT_ORDER_DETAILS_PRESCRIPTION:
    case PATIENT_ORDER_DETAILS_ADMISSION:
        name = &DataFiles::orderPage;
        break;
    case BINDER_ADMISSION:
        name = &DataFiles::admissionListPage;
        break;
    case BINDER_PRESCRIPTION:
        name = &DataFiles::prescriptionListPage;
        break;
    case BINDER_VIEWER:
        return DataFiles::viewerList;
    default:
        return QString();
    }
    const QString value = key(item);
    // A key from the server that cannot be a file name yields no file, and the handlers that check
    // file() then store nothing.
    if (!SafeFileName::isSafe(value)) {
        qWarning() << "reply skipped, unusable file name from the server";
        return QString();
    }
    return name(value);
}

QJsonDocument RecordCaches::residentList() const
{
    return m_cache.load(DataFiles::residentList);
}

QJsonDocument RecordCaches::residentSummary(const QString &patientCode) const
{
    if (!SafeFileName::isSafe(patientCode))
        return QJsonDocument();
    return m_cache.load(patientCode + QStringLiteral(".jbin"));
}

RecordCaches::~RecordCaches()
{
    // Detaches this object from the folder's writes, whose tickets hold callbacks that capture
    // this.
    m_cache.writes().forget(this);
}

void RecordCaches::residentListPageReplied(const processItem &item, const ArrivedReply &reply)
{
    if (!reply.accepted)
        return;
    const QString file = RecordCaches::file(item);
    if (file.isEmpty())
        return;
    const QString path = m_cache.path(file);
    const QString page = key(item);
    // One of the data folder's writes: a newer reply of the page lands after an older one.
    const auto written = std::make_shared<bool>(false);
    m_cache.writes().put(file,
        [document = reply.document, path, written,
            stored = m_cache.writes().ticket(this, [this, page, written] {
                if (*written) // not when a newer reply's write replaced this one
                    emit residentListPageStored(page);
            })] {
            FileManager::saveJson(document, path, true, QString());
            *written = true;
        });
}

void RecordCaches::residentReplied(const processItem &item, const ArrivedReply &reply)
{
    if (!reply.accepted)
        return;
    const QString file = RecordCaches::file(item);
    if (file.isEmpty())
        return;
    // Only the first patientData entry is stored and sent; the request's priority goes with the
    // signal.
    const QJsonDocument resident(reply.data.value(QStringLiteral("patientData")).toArray().at(0).toObject());
    // Its readers read through the cache folder: until the write lands they get it from memory.
    m_cache.saveLater(resident, file);
    emit residentRecordArrived(resident, item.priority);
}

void RecordCaches::orderPageReplied(const processItem &item, const ArrivedReply &reply)
{
    if (reply.networkError) {
        // Only the user's own request has a page waiting for it; a failed prefetch leaves
        // whatever page is open alone.
        if (item.priority == High)
            emit orderPageMissed(key(item));
        return;
    }
    if (!reply.accepted)
        return;
    const QString file = RecordCaches::file(item);
    if (file.isEmpty())
        return;
    // Prefetched pages are stored too; only High requests are told of the arrival.
    m_cache.saveLater(reply.document, file);
    if (item.priority == High)
        emit orderPageArrived(reply.document);
}

void RecordCaches::storeBinderPage(
    const processItem &item, const ArrivedReply &reply, const QString &prefix, int pageSize)
{
    const QString file = RecordCaches::file(item);
    if (file.isEmpty())
        return;
    // Saved with save(), not saveLater(), and before the page trimming that works on the folder
    // itself.
    m_cache.save(reply.document, file);
    const int rows = reply.data.value(QStringLiteral("orderdata")).toArray().size();
    CachePages::removeAfterShortPage(m_cache.dir(), prefix, key(item), rows, pageSize);
    // Any process other than BINDER_ADMISSION reports prescriptions.
    if (item.process == BINDER_ADMISSION)
        emit binderAdmissionsArrived();
    else
        emit binderPrescriptionsArrived();
}

void RecordCaches::admissionBinderReplied(const processItem &item, const ArrivedReply &reply)
{
    if (reply.accepted)
        storeBinderPage(item, reply, DataFiles::admissionListPrefix, kAdmissionPageSize);
}

void RecordCaches::prescriptionBinderReplied(const processItem &item, const ArrivedReply &reply)
{
    // Stores every reply that came without a network error, accepted or not, while admission pages
    // need an accepted one.
    if (!reply.networkError)
        storeBinderPage(item, reply, DataFiles::prescriptionListPrefix, kPrescriptionPageSize);
}

void RecordCaches::neighbourPagesReplied(const processItem &item, const ArrivedReply &reply)
{
    if (reply.accepted)
        emit nextPrevPagesArrived(reply.document, key(item));
}

void RecordCaches::viewerReplied(const processItem &item, const ArrivedReply &reply)
{
    if (reply.networkError)
        return;
    // Only a network error stops the store and the signal.
    m_cache.saveLater(reply.document, file(item));
    emit binderViewerArrived();
}
