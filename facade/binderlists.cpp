/*
 * Fills the prescription, admission and viewer models from cached server list pages and queues
 * requests for further list pages and for order pages not yet cached. Each rebuild walks the
 * cached list pages through a parse function, which also queues, at background priority, every
 * order page whose form file is missing, and only then clears and refills the model. Searches and
 * "view more" turn the model's row count and the server's count into page numbers with loadedPages
 * and serverPages, then queue one request per page. The cache folder, the models and the queue
 * callback given at construction are shared by every method.
 */
#include "binderlists.h"

#include "admissionmodel.h"
#include "admissionsortfilterproxymodel.h"
#include "cachepages.h"
#include "datafiles.h"
#include "prescriptionmodel.h"
#include "prescriptionsortfilterproxymodel.h"
#include "residentrecords.h"
#include "viewermodel.h"

#include <QtDebug>

#include <algorithm>

using ResidentRecords::text;

namespace {
// Key of the response array that holds a list page's rows.
const QString kOrders = QStringLiteral("orderdata");
// Key of the order-page code in each page object of an admission book.
const QString kCode = QStringLiteral("page_info_code");
} // namespace

BinderLists::BinderLists(const CacheFolder &cache, Models models, QueueCall queue)
    : m_cache(cache)
    , m_models(models)
    , m_queue(std::move(queue))
{
}

// Computes ceil((rows - 1) / pageSize), raised to at least 1: with pageSize 100, 0 to 101 rows
// give 1 page and 102 rows give 2.
int BinderLists::loadedPages(int rows, int pageSize)
{
    const int beforeLast = rows - 1;
    return std::max(1, beforeLast <= 0 ? 0 : (beforeLast + pageSize - 1) / pageSize);
}

// The comparisons are exact and case-sensitive, so "draft" falls through to "All Items".
QString BinderLists::admissionFilterItem(const QString &sortText)
{
    if (sortText == QLatin1String("Draft"))
        return QStringLiteral("1");
    if (sortText == QLatin1String("Completed"))
        return QStringLiteral("0");
    return QStringLiteral("All Items");
}

int BinderLists::serverPages(const QString &count, int pageSize)
{
    // toInt yields 0 for text that is not a number, so such a count, like a negative one, gives 0
    // pages; "250" with page size 100 gives 3.
    const int n = count.toInt();
    return n <= 0 ? 0 : (n + pageSize - 1) / pageSize;
}

// Every cached page is parsed before the model is touched, so the model is cleared and refilled in
// one step; parsing also queues the missing order pages.
int BinderLists::rebuildPrescriptions()
{
    qInfo() << "TabletAdapter::prepareBinderPrescription()";
    QVector<PrescriptionModelItem> rows;
    CachePages::forEach(m_cache.dir(), DataFiles::listPages(DataFiles::prescriptionListPrefix),
        [&](const QJsonDocument &page) { rows += parsePrescriptions(page); });
    m_models.prescriptions->clear();
    m_models.prescriptions->appendRows(rows);
    return rows.size();
}

int BinderLists::rebuildAdmissions()
{
    qInfo() << "TabletAdapter::prepareBinderAdmission()";
    QVector<AdmissionModelItem> rows;
    CachePages::forEach(m_cache.dir(), DataFiles::listPages(DataFiles::admissionListPrefix),
        [&](const QJsonDocument &page) { rows += parseAdmissions(page); });
    m_models.admissions->clear();
    m_models.admissions->appendRows(rows);
    return rows.size();
}

// The viewer comes from one cached file; when that file is missing the model is still cleared and
// left empty.
int BinderLists::rebuildViewer()
{
    const QVector<ViewerModelItem> rows = m_cache.exists(DataFiles::viewerList)
        ? parseViewer(m_cache.load(DataFiles::viewerList))
        : QVector<ViewerModelItem>();
    m_models.viewer->clear();
    m_models.viewer->appendRows(rows);
    return rows.size();
}

QVector<PrescriptionModelItem> BinderLists::parsePrescriptions(const QJsonDocument &page)
{
    QVector<PrescriptionModelItem> rows;
    for (const QJsonValue &value : ResidentRecords::responseArray(page, kOrders)) {
        rows.append(ResidentRecords::prescriptionRow(value.toObject()));
        // rows.last() is the row just appended, so its code is prefetched at the default
        // background priority.
        prefetch(PATIENT_ORDER_DETAILS_PRESCRIPTION, rows.last().pageInfoCOde);
    }
    return rows;
}

QVector<AdmissionModelItem> BinderLists::parseAdmissions(const QJsonDocument &page)
{
    QVector<AdmissionModelItem> rows;
    for (const QJsonValue &value : ResidentRecords::responseArray(page, kOrders)) {
        rows.append(ResidentRecords::admissionRow(value.toObject()));
        // A book queues each of its pages separately, by the page_info_code of each page object,
        // all as admission order details.
        for (const QJsonValue &bookPage : rows.last().pagesData)
            prefetch(PATIENT_ORDER_DETAILS_ADMISSION, text(bookPage.toObject(), kCode));
    }
    return rows;
}

QVector<ViewerModelItem> BinderLists::parseViewer(const QJsonDocument &page)
{
    QVector<ViewerModelItem> rows;
    for (const QJsonValue &value : ResidentRecords::responseArray(page, kOrders)) {
        rows.append(ResidentRecords::viewerRow(value.toObject()));
        // Viewer rows are prescription pages, so their order pages are fetched with the
        // prescription details request.
        prefetch(PATIENT_ORDER_DETAILS_PRESCRIPTION, rows.last().pageInfoCOde);
    }
    return rows;
}

// Nothing is queued when the code gives no usable form file name (a warning is logged) or when
// that form is already cached; the code travels in the request's second text slot.
void BinderLists::prefetch(APIPROCESS process, const QString &pageInfoCode, Priority priority)
{
    const QString form = ResidentRecords::formFile(pageInfoCode);
    if (form.isEmpty()) {
        qWarning() << "order page not fetched: its code cannot be a file name";
        return;
    }
    if (!m_cache.exists(form))
        m_queue(priority, process, QString(), pageInfoCode, QString());
}

bool BinderLists::searchPrescriptions(
    int first_page, int pages_count, Priority priority, const QString &fromDate, const QString &toDate)
{
    qDebug().noquote() << QStringLiteral(
        "getting binder prescription orders starting from page=%1 with pages cout=%2")
                              .arg(first_page)
                              .arg(pages_count);
    // A count below 1 queues nothing; otherwise pages first_page .. first_page + pages_count - 1
    // are queued, e.g. 3 and 2 queue pages 3 and 4, each with the two dates.
    if (pages_count < 1)
        return false;
    for (int page = first_page; page < first_page + pages_count; ++page)
        m_queue(priority, BINDER_PRESCRIPTION, fromDate, toDate, QString::number(page));
    return true;
}

bool BinderLists::searchAdmissions(int first_page, int pages_count)
{
    qDebug().noquote() << QStringLiteral(
        "getting binder admission orders starting from page=%1 with pages cout=%2")
                              .arg(first_page)
                              .arg(pages_count);
    if (pages_count < 1)
        return false;
    // Admission pages are always queued at High, with the page number in the first text slot
    // rather than the third.
    for (int page = first_page; page < first_page + pages_count; ++page)
        m_queue(High, BINDER_ADMISSION, QString::number(page), QString(), QString());
    return true;
}

void BinderLists::researchPrescriptions(Priority priority, const QString &fromDate, const QString &toDate)
{
    // Asks again for pages 1 through the pages already shown: 150 rows give (149 + 99) / 100 = 2,
    // so pages 1 and 2.
    searchPrescriptions(1, loadedPages(m_models.prescriptions->rowCount(), kPrescriptionPageSize), priority,
        fromDate, toDate);
}

void BinderLists::researchAdmissions()
{
    searchAdmissions(1, loadedPages(m_models.admissions->rowCount(), kAdmissionPageSize));
}

bool BinderLists::viewMorePrescriptions(const QString &count, const QString &fromDate, const QString &toDate)
{
    // With 100 rows loadedPages gives 1, so next is 2; a server count of "250" has 3 pages and
    // page 2 is queued, while "100" has 1 and nothing is queued.
    const int next = loadedPages(m_models.prescriptions->rowCount(), kPrescriptionPageSize) + 1;
    if (next <= serverPages(count, kPrescriptionPageSize))
        return searchPrescriptions(next, 1, High, fromDate, toDate);
    qInfo() << "no more binder prescription items available on server, try with refresh if your order is not "
               "visible";
    return false;
}

bool BinderLists::viewMoreAdmissions(const QString &count)
{
    const int next = loadedPages(m_models.admissions->rowCount(), kAdmissionPageSize) + 1;
    if (next <= serverPages(count, kAdmissionPageSize))
        return searchAdmissions(next, 1);
    qInfo() << "no more binder admission items available on server, try with refresh if your order is not "
               "visible";
    return false;
}

// Unlike prefetch, it queues at High and skips, without a warning, pages with an empty code, a
// code that cannot be a file name, or a form already cached.
bool BinderLists::queueMissingBookPages(const QJsonArray &pages)
{
    bool queued = false;
    for (const QJsonValue &value : pages) {
        const QString code = text(value.toObject(), kCode);
        const QString form = ResidentRecords::formFile(code);
        if (code.isEmpty() || form.isEmpty() || m_cache.exists(form))
            continue;
        m_queue(High, PATIENT_ORDER_DETAILS_ADMISSION, QString(), code, QString());
        queued = true;
    }
    return queued;
}
