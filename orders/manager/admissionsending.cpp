// Saving the admission book open in the editor, and sending a book page by page; the
// outcome of each page and the end of a book's sending.
#include "transactionmanager.h"

#include "admissionbook.h"
#include "filemanager.h"
#include "inkpoints.h"
#include "orderfiles.h"
#include "orderrequest.h"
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

// The stored copy's pages join the open book: a page both have keeps the open book's
// content at the number the stored copy gave it; the others are appended.
void mergeStoredPages(QJsonArray &pages, const QJsonArray &stored)
{
    for (const QJsonValue &value : stored) {
        const QJsonObject storedPage = value.toObject();
        const QString ink = storedPage.value(QStringLiteral("ink_File")).toString();
        int match = -1;
        for (int i = 0; !ink.isEmpty() && match < 0 && i < pages.size(); ++i) {
            if (pages.at(i).toObject().value(QStringLiteral("ink_File")).toString() == ink)
                match = i;
        }
        if (match < 0) {
            pages.append(storedPage);
            continue;
        }
        QJsonObject page = pages.at(match).toObject();
        for (int i = pages.size() - 1; i >= 0; --i) {
            if (pages.at(i).toObject().value(QStringLiteral("ink_File")).toString() == ink)
                pages.removeAt(i);
        }
        const int pageNo = AdmissionBook::pageNumber(storedPage.value(QStringLiteral("page_no")));
        page[QStringLiteral("page_no")] = pageNo;
        // A number past the end (pages of the open book are gone) appends the page.
        pages.insert(qBound(0, pageNo, pages.size()), page);
    }
}

} // namespace

void TransactionManager::sendAdmissionBook(QString draft, bool forceSend, bool printAdmissionEnabled)
{
    m_bookCover[QStringLiteral("is_draft")] = draft;
    m_bookCover[QStringLiteral("force_Send")] = forceSend;
    if (text(m_bookCover, QStringLiteral("book_id")).isEmpty())
        m_bookCover[QStringLiteral("book_id")] = QStringLiteral("000000");
    if (text(m_bookCover, QStringLiteral("page_trn_dt")).isEmpty())
        m_bookCover[QStringLiteral("page_trn_dt")] = QDateTime::currentDateTime().toString(TIME_STAMP_FORMAT);
    // An empty number would name the hidden file ".ajbin", which no resend ever finds.
    if (text(m_bookCover, QStringLiteral("book_no")).isEmpty() && !m_bookPages.isEmpty()) {
        const QString pageBookNo = text(m_bookPages.first().toObject(), QStringLiteral("book_no"));
        m_bookCover[QStringLiteral("book_no")] = pageBookNo.isEmpty() ? getOrderTimeStamp() : pageBookNo;
    }

    makePrivateDirectory(admissionFolder());
    const QString path = bookFilePath(text(m_bookCover, QStringLiteral("book_no")));
    if (!path.isEmpty() && QFile::exists(path)) {
        const QString stored = FileManager::readFile(path, true, false).simplified();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8(), &error);
        // The book may hold the server's data about the resident: only its size is logged.
        if (error.error != QJsonParseError::NoError)
            qDebug() << getTimeStamp() << "can not form json object, wrong input:" << stored.size()
                     << "characters";
        else if (!document.isObject())
            qDebug() << getTimeStamp() << "Document is not an object";
        else
            mergeStoredPages(m_bookPages, document.object().value(QStringLiteral("bookData")).toArray());
    }
    m_bookCover[QStringLiteral("draft_cnt")] = QString::number(m_bookPages.size());
    // The merged book is on the disk before anything else happens: pages of the stored copy
    // that the open book lacked stay in the file whatever stops the sending. A book that cannot
    // be written stays open in the editor, with its ink, for another try.
    if (!path.isEmpty() && !AdmissionBook::save(path, m_bookCover, m_bookPages)) {
        qWarning() << "the admission book file can not be written, the book stays open:" << path;
        emit admissionOrderNotSaved(false);
        return;
    }

    startSendingAdmissionBook(m_bookCover, m_bookPages, false, printAdmissionEnabled);

    m_bookCover = QJsonObject();
    m_bookPages = QJsonArray();
    m_pen.release();
}

void TransactionManager::startSendingAdmissionBook(
    QJsonObject admissionBookInfo, QJsonArray admissionBook, bool resend, bool printAdmissionEnabled)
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
    const QString bookPath = bookFilePath(bookNo);
    if (bookPath.isEmpty()) {
        qWarning() << "The admission book number cannot be used as a file name, the book is not sent";
        return;
    }
    qInfo() << "queuing admission book with book_no=" << bookNo;
    makePrivateDirectory(admissionFolder());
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
            else if (OrderFiles::isInsideFolder(file, admissionFolder()))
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
    m_admissionSends.append(AdmissionSend { bookNo, false, resend });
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
            printAdmissionPage(page, i, ink);
        addOrder(OrderRequest::build(), OrderRequest::encodeForm(form), ADMISSION, ink, bookNo, resend,
            i == kept.size() - 1);
    }
}

void TransactionManager::printAdmissionPage(const QJsonObject &page, int position, const QString &ink)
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
    const QString copy = admissionFolder() + QLatin1Char('/') + name + AdmissionBook::inkCopySuffix();
    QFile::copy(ink, copy);
    m_printInkCopies.insert(m_dataDir + QStringLiteral("printQueue/") + name, copy);
    processOrderForPrint(QJsonArray(), QJsonObject(), text(page, QStringLiteral("page_address")), code,
        formImagePath(page.value(QStringLiteral("paper_type_version_code")).toString()), QString(), copy,
        name);
}

bool TransactionManager::hasPendingSend(const QString &bookNo) const
{
    for (const AdmissionSend &send : m_admissionSends) {
        if (send.bookNo == bookNo)
            return true;
    }
    return false;
}

void TransactionManager::handleAdmissionOutcome(const TRANSACTION_ITEM &item, bool success)
{
    int index = -1;
    for (int i = 0; index < 0 && i < m_admissionSends.size(); ++i) {
        if (m_admissionSends.at(i).bookNo == item.orderId)
            index = i;
    }
    if (success) {
        acceptAdmissionPage(item);
    } else {
        emit admissionOrderResponseHasError(true);
        if (index >= 0)
            m_admissionSends[index].failed = true;
    }
    if (!item.isLastPage)
        return;
    finishAdmissionSend(
        index >= 0 ? m_admissionSends.takeAt(index) : AdmissionSend { item.orderId, !success, item.resend });
}

// An accepted page leaves the book file before its ink goes, so that a resend of the book
// never repeats it, and a crash in between leaves at most an unused ink file.
void TransactionManager::acceptAdmissionPage(const TRANSACTION_ITEM &item)
{
    if (m_sendQueue.isQueued(item.path)
        || QFileInfo(item.path).size() != qMax<qint64>(item.committedSize, 0)) {
        qInfo() << "admission page saved again since it was sent, its ink stays:"
                << QFileInfo(item.path).fileName();
        return;
    }
    const QString bookFile = bookFilePath(item.orderId);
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
    if (OrderFiles::isInsideFolder(item.path, admissionFolder()))
        deleteFile(item.path);
}

void TransactionManager::finishAdmissionSend(const AdmissionSend &send)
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
    startBookCleanUp(send.bookNo, !send.failed, m_latestBookSend.value(send.bookNo));
}

void TransactionManager::startBookCleanUp(const QString &bookNo, bool success, quint64 sendSerial)
{
    const QString bookFile = bookFilePath(bookNo);
    m_tasks.run([this, bookNo, bookFile, success, sendSerial]() {
        if (success)
            qInfo() << "last page of an admission book was sent";
        else
            emit admissionOrderArchived(bookNo);
        const QJsonArray pages = AdmissionBook::load(bookFile).value(QStringLiteral("bookData")).toArray();
        QMetaObject::invokeMethod(
            this,
            [this, bookNo, pages, success, sendSerial]() {
                finishBookCleanUp(bookNo, pages, success, sendSerial);
            },
            Qt::QueuedConnection);
    });
}

void TransactionManager::finishBookCleanUp(
    const QString &bookNo, const QJsonArray &pages, bool success, quint64 sendSerial)
{
    const QString bookFile = bookFilePath(bookNo);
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
    discardAdmissionOrder(pages, complete);
    if (complete)
        deleteFile(bookFile);
    else if (success)
        emit admissionOrderArchived(bookNo);
    TransactionLock::tryUnlock(bookFile);
    m_latestBookSend.remove(bookNo);
}

void TransactionManager::resendArchivedAdmissionBooks()
{
    QDir admissions(m_dataDir + QStringLiteral("admissionOrders"));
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
        bool open
            = !number.isEmpty() && number == AdmissionBook::text(m_bookCover, QStringLiteral("book_no"));
        QString openPage;
        for (const QJsonValue &page : pages) {
            const QString operating = page.toObject().value(QStringLiteral("operating_ink_File")).toString();
            if (open || isPageOfOpenBook(operating)) {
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
        startSendingAdmissionBook(cover, pages, true, false);
    }
}
