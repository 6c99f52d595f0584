// Sending a book page by page; the outcome of each page, the end of a book's sending, and
// sending archived books again.
#include "admissionsending.h"

#include "admissionbook.h"
#include "admissionbooks.h"
#include "datafiles.h"
#include "filemanager.h"
#include "inkpoints.h"
#include "orderfiles.h"
#include "orderrequest.h"
#include "ordersendqueue.h"
#include "pagerenderer.h"
#include "storeaccess.h"
#include "vocabulary.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMetaObject>
#include <QtDebug>

using AdmissionBook::text;

namespace {

const QString kNoUrl = QStringLiteral(
    "Sending admission book error, application directory is empty, or mobile url is not  valid");

} // namespace

AdmissionSending::AdmissionSending(const QString &dataDir, OrderSendQueue &queue, PageRenderer &renderer,
    const AdmissionBooks &openBook, QObject *parent)
    : QObject(parent)
    , m_dataDir(dataDir)
    , m_queue(queue)
    , m_renderer(renderer)
    , m_openBook(openBook)
{
}

AdmissionSending::~AdmissionSending()
{
    m_tasks.waitForAll();
}

void AdmissionSending::dropPrintInkCopy(const QString &filePath)
{
    // A print copy is drawn from a copy of the page's ink; the copy goes once it is drawn.
    const QString copy = m_printInkCopies.take(filePath);
    if (!copy.isEmpty())
        QFile::remove(copy);
}

void AdmissionSending::startSending(
    QJsonObject admissionBookInfo, const QJsonArray &admissionBook, bool resend, bool printAdmissionEnabled)
{
    if (m_dataDir.isEmpty()) {
        qWarning() << kNoUrl;
        return;
    }
    const QString battery = batteryHealth();
    const QString sendTime = QDateTime::currentDateTime().toString(TIME_STAMP_FORMAT);
    const QString orderStamp = getOrderTimeStamp();
    QString bookNo = text(admissionBookInfo, QStringLiteral("book_no"));
    if (bookNo.isEmpty()) {
        // One number for the file, the queue and the server.
        bookNo = admissionBook.isEmpty() ? QString()
                                         : text(admissionBook.first().toObject(), QStringLiteral("book_no"));
        if (bookNo.isEmpty())
            bookNo = orderStamp;
        admissionBookInfo[QStringLiteral("book_no")] = bookNo;
    }
    const QString bookPath = AdmissionBook::filePath(m_dataDir, bookNo);
    if (bookPath.isEmpty()) {
        qWarning() << "The admission book number cannot be used as a file name, the book is not sent";
        return;
    }
    qInfo() << "queuing admission book with book_no=" << bookNo;
    makePrivateDirectory(AdmissionBook::folder(m_dataDir));
    // Every save of a book is numbered: the clean-up of an earlier send leaves alone what a
    // later save wrote.
    m_latestBookSend[bookNo] = ++m_bookSendCount;
    const bool otherSend = hasPendingSend(bookNo);

    // Pages without ink and unknown to the server have nothing to send.
    QJsonArray kept;
    for (const QJsonValue &value : admissionBook) {
        const QJsonObject page = value.toObject();
        const QString working = page.value(QStringLiteral("operating_ink_File")).toString();
        const QString committed = working.isEmpty() ? AdmissionBook::committedInkOf(page)
                                                    : OrderFiles::basePath(working) + QStringLiteral(".sbin");
        bool hasInk = false;
        for (const QString &file : { working, committed }) {
            if (file.isEmpty() || !QFile::exists(file))
                continue;
            if (!FileManager::readFile(file, false, false).isEmpty())
                hasInk = true;
            else if (OrderFiles::isInsideFolder(file, AdmissionBook::folder(m_dataDir)))
                deleteFile(file);
        }
        if (hasInk || !text(page, QStringLiteral("page_address")).isEmpty())
            kept.append(page);
        else
            qWarning() << "bypass admission paper, ink file is empty, and the order has no reference, "
                          "nothing to send";
    }

    QJsonObject cover = admissionBookInfo;
    cover[QStringLiteral("draft_cnt")] = QString::number(kept.size());
    if (kept.isEmpty()) {
        // Nothing to send: no empty book stays behind, locked or archived.
        qWarning() << "admission book" << bookNo << "has no page to send";
        if (!otherSend) {
            deleteFile(bookPath);
            TransactionLock::tryUnlock(bookPath);
        }
        if (!resend)
            emit admissionOrderNotSaved(true);
        return;
    }
    if (!AdmissionBook::save(bookPath, cover, kept)) {
        qWarning() << "the admission book file can not be written, the book is not sent:" << bookPath;
        if (!resend)
            emit admissionOrderNotSaved(false);
        return;
    }

    // A book that is not queued waits as an archived book, unlocked unless an earlier send
    // of it is still queued; the editor learns at once that it stays on the device.
    auto keepArchived = [&]() {
        if (!otherSend)
            TransactionLock::tryUnlock(bookPath);
        if (!resend) {
            emit admissionOrderResponseHasError(true);
            emit admissionOrderArchived(bookNo);
        }
    };

    // The working ink of every page goes into its committed file before anything is queued;
    // a page whose ink cannot be committed keeps it, and the book waits as it is.
    QStringList inkFiles;
    for (const QJsonValue &value : kept) {
        const QJsonObject page = value.toObject();
        const QString working = page.value(QStringLiteral("operating_ink_File")).toString();
        QString ink = page.value(QStringLiteral("ink_File")).toString();
        if (ink.isEmpty())
            ink = OrderFiles::basePath(working) + QStringLiteral(".sbin");
        if (!AdmissionBook::commitInk(working, ink)) {
            qWarning() << "The vdf_file file can not be opened";
            keepArchived();
            return;
        }
        qDebug() << "vdfwFile--->" << working << "vdfFile--->" << ink;
        inkFiles << ink;
    }

    if (setting(MOBILE_URL).isEmpty()) {
        // The book is saved whole and waits as an archived book until the server is known.
        qWarning() << kNoUrl;
        keepArchived();
        return;
    }

    TransactionLock::tryLock(bookPath);
    m_sends.append(Send { bookNo, false, resend });
    const QString draft = text(cover, QStringLiteral("is_draft")).isEmpty()
        ? QStringLiteral("0")
        : text(cover, QStringLiteral("is_draft"));
    for (int i = 0; i < kept.size(); ++i) {
        const QJsonObject page = kept.at(i).toObject();
        const QString &ink = inkFiles.at(i);
        const int pageNo = AdmissionBook::pageNumber(page.value(QStringLiteral("page_no")));
        const QString pageTrnDt = text(page, QStringLiteral("page_trn_dt"));
        qInfo() << "TransactionManager: prepare admission page to send with draft:" << draft;

        OrderRequest::FormItems form;
        form << qMakePair(QStringLiteral("user_code"), text(page, QStringLiteral("user_code")))
             << qMakePair(QStringLiteral("facility_code"), setting(FACILITY_CODE))
             << qMakePair(QStringLiteral("machine_code"), setting(UUID_CODE))
             << qMakePair(QStringLiteral("role_type"), setting(ROLE_TYPE))
             << qMakePair(QStringLiteral("page_address"), text(page, QStringLiteral("page_address")))
             << qMakePair(QStringLiteral("page_info_code"), text(page, QStringLiteral("page_info_code")))
             << qMakePair(QStringLiteral("paper_type_code"), text(page, QStringLiteral("paper_type_code")))
             << qMakePair(QStringLiteral("file_data"),
                    InkPoints::uploadText(FileManager::readFile(ink, false, false)))
             << qMakePair(QStringLiteral("unit_code"), setting(UNIT_CODE))
             << qMakePair(QStringLiteral("page_trn_dt"), pageTrnDt.isEmpty() ? sendTime : pageTrnDt)
             << qMakePair(QStringLiteral("battery_health"), battery)
             << qMakePair(QStringLiteral("with_patient"), QStringLiteral("1"))
             << qMakePair(QStringLiteral("metadata"),
                    QString::fromUtf8(QJsonDocument(QJsonObject { { QStringLiteral("page_no"), pageNo } })
                                          .toJson(QJsonDocument::Compact)))
             << qMakePair(QStringLiteral("page_no"), QString::number(pageNo))
             << qMakePair(QStringLiteral("batch_code"), QStringLiteral("20210204031414523652"))
             << qMakePair(QStringLiteral("doctor_code"), QStringLiteral("DC2020060808070001"))
             << qMakePair(QStringLiteral("is_verbal"), QStringLiteral("1"))
             << qMakePair(QStringLiteral("is_stylus"), QStringLiteral("1"))
             << qMakePair(QStringLiteral("machine_id"), setting(MACHINE_ID))
             << qMakePair(QStringLiteral("book_no"), bookNo) << qMakePair(QStringLiteral("is_draft"), draft);
        if (printAdmissionEnabled)
            printPage(page, i, ink);
        m_queue.addOrder(OrderRequest::build(), OrderRequest::encodeForm(form), ADMISSION, ink, bookNo,
            resend, i == kept.size() - 1);
    }
}

void AdmissionSending::printPage(const QJsonObject &page, int position, const QString &ink)
{
    const QString code = page.value(QStringLiteral("page_info_code")).toString();
    const QString name = code.isEmpty()
        ? PageRenderer::printName(QStringLiteral("PrintNewAdmission"), QStringLiteral("_%1").arg(position))
        : PageRenderer::printName(QStringLiteral("PrintAdmission"), QLatin1Char('_') + code);
    if (!OrderFiles::isSafeNamePart(name)) {
        qWarning() << "a print page name cannot be used as a file name";
        return;
    }
    // The queue deletes the committed ink as soon as the server accepts the page, maybe
    // before the render has read it: the render draws from a copy of its own.
    const QString copy
        = AdmissionBook::folder(m_dataDir) + QLatin1Char('/') + name + AdmissionBook::inkCopySuffix();
    QFile::copy(ink, copy);
    m_printInkCopies.insert(m_dataDir + DataFiles::printQueueFolder + QLatin1Char('/') + name, copy);
    m_renderer.renderForPrint(QJsonArray(), QJsonObject(), text(page, QStringLiteral("page_address")), code,
        AdmissionBook::formImagePath(
            m_dataDir, page.value(QStringLiteral("paper_type_version_code")).toString()),
        QString(), copy, name);
}

bool AdmissionSending::hasPendingSend(const QString &bookNo) const
{
    for (const Send &send : m_sends) {
        if (send.bookNo == bookNo)
            return true;
    }
    return false;
}

void AdmissionSending::handleOutcome(const TRANSACTION_ITEM &item, bool success)
{
    int index = -1;
    for (int i = 0; index < 0 && i < m_sends.size(); ++i) {
        if (m_sends.at(i).bookNo == item.orderId)
            index = i;
    }
    if (success) {
        acceptPage(item);
    } else {
        emit admissionOrderResponseHasError(true);
        if (index >= 0)
            m_sends[index].failed = true;
    }
    if (!item.isLastPage)
        return;
    finishSend(index >= 0 ? m_sends.takeAt(index) : Send { item.orderId, !success, item.resend });
}

// An accepted page leaves the book file before its ink goes, so that a resend of the book
// never repeats it, and a crash in between leaves at most an unused ink file.
void AdmissionSending::acceptPage(const TRANSACTION_ITEM &item)
{
    if (m_queue.isQueued(item.path) || QFileInfo(item.path).size() != qMax<qint64>(item.committedSize, 0)) {
        qInfo() << "admission page saved again since it was sent, its ink stays:"
                << QFileInfo(item.path).fileName();
        return;
    }
    const QString bookFile = AdmissionBook::filePath(m_dataDir, item.orderId);
    const QJsonObject book = AdmissionBook::load(bookFile);
    if (!book.isEmpty()) {
        QJsonArray left;
        for (const QJsonValue &page : book.value(QStringLiteral("bookData")).toArray()) {
            if (AdmissionBook::committedInkOf(page.toObject()) != item.path)
                left.append(page);
        }
        QJsonObject cover = book.value(QStringLiteral("bookCover")).toObject();
        cover[QStringLiteral("draft_cnt")] = QString::number(left.size());
        if (!AdmissionBook::save(bookFile, cover, left)) {
            qWarning() << "the admission book file can not be written, the accepted page stays in it";
            return;
        }
    }
    if (OrderFiles::isInsideFolder(item.path, AdmissionBook::folder(m_dataDir)))
        deleteFile(item.path);
}

void AdmissionSending::finishSend(const Send &send)
{
    // A book is accepted only when every page of it was.
    if (!send.failed) {
        emit transactionSuccess(send.bookNo);
        if (!send.resend)
            emit admissionOrderResponseHasError(false);
    }
    if (hasPendingSend(send.bookNo)) {
        qInfo() << "admission book" << send.bookNo << "is queued again, that send finishes it";
        return;
    }
    startCleanUp(send.bookNo, !send.failed, m_latestBookSend.value(send.bookNo));
}

void AdmissionSending::startCleanUp(const QString &bookNo, bool success, quint64 sendSerial)
{
    const QString bookFile = AdmissionBook::filePath(m_dataDir, bookNo);
    m_tasks.run([this, bookNo, bookFile, success, sendSerial]() {
        if (success)
            qInfo() << "last page of an admission book was sent";
        else
            emit admissionOrderArchived(bookNo);
        const QJsonArray pages = AdmissionBook::load(bookFile).value(QStringLiteral("bookData")).toArray();
        QMetaObject::invokeMethod(
            this,
            [this, bookNo, pages, success, sendSerial]() {
                finishCleanUp(bookNo, pages, success, sendSerial);
            },
            Qt::QueuedConnection);
    });
}

void AdmissionSending::finishCleanUp(
    const QString &bookNo, const QJsonArray &pages, bool success, quint64 sendSerial)
{
    const QString bookFile = AdmissionBook::filePath(m_dataDir, bookNo);
    if (hasPendingSend(bookNo)) {
        qInfo() << "admission book" << bookNo << "is queued again, its files stay for that send";
        return;
    }
    if (m_latestBookSend.value(bookNo) != sendSerial) {
        // Saved again since: the book file holds what that save wrote.
        TransactionLock::tryUnlock(bookFile);
        return;
    }
    // Accepted pages have left the book file one by one; a page still listed after a
    // success got new ink after it was sent, and the book stays archived with it.
    const bool complete = success && pages.isEmpty();
    emit sentPagesSettled(pages, complete);
    if (complete)
        deleteFile(bookFile);
    else if (success)
        emit admissionOrderArchived(bookNo);
    TransactionLock::tryUnlock(bookFile);
    m_latestBookSend.remove(bookNo);
}

void AdmissionSending::resendArchivedBooks()
{
    QDir admissions(AdmissionBook::folder(m_dataDir));
    for (const QFileInfo &info : admissions.entryInfoList({ QStringLiteral("*.ajbin") }, QDir::Files)) {
        const QString abs = info.absoluteFilePath();
        if (TransactionLock::isLocked(abs))
            continue;
        const QJsonObject book = FileManager::loadJson(abs, true).object();
        const QJsonArray pages = book.value(QStringLiteral("bookData")).toArray();
        const QJsonObject cover = book.value(QStringLiteral("bookCover")).toObject();
        // Only the book open in the editor waits for its own save. A working ink file of a
        // book that is not open (a save that could not commit it, a crash) does not hold the
        // book back: its send commits that ink first.
        const QString number = AdmissionBook::text(cover, QStringLiteral("book_no"));
        bool open = !number.isEmpty()
            && number == AdmissionBook::text(m_openBook.cover(), QStringLiteral("book_no"));
        QString openPage;
        for (const QJsonValue &page : pages) {
            const QString operating = page.toObject().value(QStringLiteral("operating_ink_File")).toString();
            if (open || m_openBook.isPageOfOpenBook(operating)) {
                openPage = operating;
                open = true;
                break;
            }
        }
        if (open) {
            qInfo() << QStringLiteral(
                "skipping sending admission book due to open page %1, book is open for editing")
                           .arg(openPage);
            continue;
        }
        qInfo() << "resend admission book:" << cover.value(QStringLiteral("book_no")).toString();
        startSending(cover, pages, true, false);
    }
}
