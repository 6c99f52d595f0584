// Admission books: the current book open in the editor, its pages and their ink files,
// moving from page to page, rebuilding a book written before, saving the open book into its
// book file, and discarding books.
#include "admissionbooks.h"

#include "admissionbook.h"
#include "datafiles.h"
#include "durablefile.h"
#include "filemanager.h"
#include "inkcapture.h"
#include "orderfiles.h"
#include "ordersendqueue.h"
#include "pagerenderer.h"
#include "storeaccess.h"
#include "vocabulary.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QtDebug>

namespace {

QString nowText()
{
    return QDateTime::currentDateTime().toString(TIME_STAMP_FORMAT);
}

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

using AdmissionBook::text;

AdmissionBooks::AdmissionBooks(const QString &dataDir, InkCapture &pen, PageRenderer &renderer,
    const OrderSendQueue &queue, QObject *parent)
    : QObject(parent)
    , m_dataDir(dataDir)
    , m_pen(pen)
    , m_renderer(renderer)
    , m_queue(queue)
{
}

// The base name of a new page's ink files: codes, page index and the time of creation. A
// name that is taken (another book's page made in the same second) moves on by a second,
// so two pages never share an ink file.
QString AdmissionBooks::uniquePageBase(
    const QString &versionCode, const QString &paperTypeCode, int index) const
{
    const QString prefix = AdmissionBook::folder(m_dataDir) + QLatin1Char('/') + versionCode
        + QLatin1Char('_') + paperTypeCode + QLatin1Char('_') + QString::number(index);
    QDateTime stamp = QDateTime::currentDateTime();
    for (int attempt = 0;; ++attempt) {
        const QString base = prefix + stamp.toString(FILE_DATE_TIME_FORMAT);
        const QString working = base + QStringLiteral(".swbin");
        bool taken = QFile::exists(working) || QFile::exists(base + QStringLiteral(".sbin"));
        for (int i = 0; !taken && i < m_bookPages.size(); ++i)
            taken = m_bookPages.at(i).toObject().value(QStringLiteral("operating_ink_File")).toString()
                == working;
        if (!taken || attempt >= 3600)
            return base;
        stamp = stamp.addSecs(1);
    }
}

bool AdmissionBooks::inkInTransfer(const QString &path) const
{
    return m_queue.isInTransfer(path);
}

bool AdmissionBooks::isPageOfOpenBook(const QString &workingInk) const
{
    if (workingInk.isEmpty())
        return false;
    if (m_pen.target() == workingInk)
        return true;
    for (const QJsonValue &page : m_bookPages) {
        if (page.toObject().value(QStringLiteral("operating_ink_File")).toString() == workingInk)
            return true;
    }
    return false;
}

void AdmissionBooks::recoverInterruptedSaves()
{
    // Nothing is open at start. What a crash or a power cut can leave of a save: ink copies
    // go, an interrupted replacement of committed ink is finished; a working ink file whose
    // ink already is at the end of the committed file was committed, and an empty one holds
    // nothing: both go (once the committed file beside them is known to be on the disk), so
    // that the book is not taken for one open in the editor and is sent again.
    QDir folder(AdmissionBook::folder(m_dataDir));
    if (!folder.exists())
        return;
    for (const QFileInfo &info :
        folder.entryInfoList({ QStringLiteral("*") + AdmissionBook::inkCopySuffix() }, QDir::Files))
        QFile::remove(info.absoluteFilePath());
    OrderFiles::finishInterruptedReplacements(folder.path());
    for (const QFileInfo &info : folder.entryInfoList({ QStringLiteral("*.swbin") }, QDir::Files)) {
        const QString working = info.absoluteFilePath();
        const QString ink = FileManager::readFile(working, false, false);
        const QString committedPath = OrderFiles::basePath(working) + QStringLiteral(".sbin");
        const QString committed = FileManager::readFile(committedPath, false, false);
        if (ink.isEmpty() || (!committed.isEmpty() && committed.endsWith(ink))) {
            qInfo() << "removing working ink file of an interrupted admission session:" << info.fileName();
            if (QFile::exists(committedPath))
                OrderFiles::removeCommittedWorkingInk(working, committedPath);
            else
                DurableFile::remove(working);
        }
    }
}

void AdmissionBooks::navigate(const QString &paperTypeVersionCode, const QString &paperTypeCode,
    int currentPageIndex, int newPageIndex, bool forceNotify)
{
    if (m_dataDir.isEmpty()) {
        qWarning() << "The application directory is empty";
        return;
    }
    if (!OrderFiles::isSafeNamePart(paperTypeVersionCode) || !OrderFiles::isSafeNamePart(paperTypeCode)) {
        qWarning() << "The paper type codes cannot be used in a file name";
        return;
    }
    if (text(m_bookCover, QStringLiteral("book_no")).isEmpty())
        m_bookCover[QStringLiteral("book_no")] = getOrderTimeStamp();
    makePrivateDirectory(AdmissionBook::folder(m_dataDir));
    qInfo() << "admissionBookNavigate to," << m_bookPages.size() << ", index=" << newPageIndex;

    bool created = false;
    if (newPageIndex >= m_bookPages.size()) {
        // One page, however far past the end the index lies.
        const QString base = uniquePageBase(paperTypeVersionCode, paperTypeCode, newPageIndex);
        const QString stamp = nowText();
        QJsonObject page;
        page[QStringLiteral("operating_ink_File")] = base + QStringLiteral(".swbin");
        page[QStringLiteral("ink_File")] = base + QStringLiteral(".sbin");
        page[QStringLiteral("paper_type_code")] = paperTypeCode;
        page[QStringLiteral("paper_type_version_code")] = paperTypeVersionCode;
        page[QStringLiteral("book_no")] = text(m_bookCover, QStringLiteral("book_no"));
        page[QStringLiteral("page_no")] = newPageIndex;
        page[QStringLiteral("page_trn_dt")] = stamp;
        page[QStringLiteral("dt_last_used")] = stamp;
        page[QStringLiteral("user_code")] = setting(USER_CODE);
        m_bookPages.append(page);
        created = true;
    }
    if (currentPageIndex < 0)
        return;

    const QJsonObject left
        = currentPageIndex < m_bookPages.size() ? m_bookPages.at(currentPageIndex).toObject() : QJsonObject();
    m_pen.setTarget(newPageIndex >= 0 && newPageIndex < m_bookPages.size()
            ? m_bookPages.at(newPageIndex).toObject().value(QStringLiteral("operating_ink_File")).toString()
            : QString());

    // A new page starts empty; a page written before keeps its ink.
    QFile working(m_pen.target());
    const QIODevice::OpenMode mode = QIODevice::ReadWrite | QIODevice::Text
        | (created && newPageIndex == m_bookPages.size() - 1 ? QIODevice::Truncate : QIODevice::Append);
    if (m_pen.target().isEmpty() || !working.open(mode)) {
        qWarning() << "The vdfw file file can not be created for admission page";
        return;
    }
    working.close();
    qInfo() << "TransactionManager::admissionBookNavigate:" << currentPageIndex << "," << newPageIndex;
    m_renderer.renderAdmissionPage(left.value(QStringLiteral("page_info_code")).toString(),
        left.value(QStringLiteral("operating_ink_File")).toString(), currentPageIndex, false, forceNotify);
}

void AdmissionBooks::addLegacyPages(const QString &defaultPaperTypeVersionCode1,
    const QString &defaultPaperTypeVersionCode2, const QString &defaultPaperTypeCode1,
    const QString &defaultPaperTypeCode2, const QString &bookId, const QJsonArray &pagesArray)
{
    discardOpenBook(true);
    qInfo() << "TransactionManager::addLegacyPagesToAdmissionBook()";
    if (pagesArray.isEmpty())
        return;
    const QString bookNo = text(pagesArray.at(0).toObject(), QStringLiteral("book_no"));
    if (!OrderFiles::isSafeNamePart(bookNo)) {
        qWarning() << "The admission book number cannot be used as a file name, the book is not opened";
        return;
    }
    m_bookCover[QStringLiteral("book_no")] = bookNo;
    m_bookCover[QStringLiteral("book_id")] = bookId;

    for (int j = 0; j < pagesArray.size(); ++j) {
        if (m_dataDir.isEmpty()) {
            qWarning() << "The application directory is empty";
            break;
        }
        makePrivateDirectory(AdmissionBook::folder(m_dataDir));
        const QJsonObject given = pagesArray.at(j).toObject();
        QJsonObject page = given;
        QString working = given.value(QStringLiteral("operating_ink_File")).toString();
        if (!working.isEmpty()
            && (!OrderFiles::isInsideFolder(working, AdmissionBook::folder(m_dataDir))
                || !working.endsWith(QLatin1String(".swbin")))) {
            qWarning() << "an admission page names an ink file outside the admission orders folder, it gets "
                          "a new one";
            working.clear();
        }
        if (working.isEmpty()) {
            const QString versionCode = j == 0 ? defaultPaperTypeVersionCode1 : defaultPaperTypeVersionCode2;
            const QString paperTypeCode = j == 0 ? defaultPaperTypeCode1 : defaultPaperTypeCode2;
            if (!OrderFiles::isSafeNamePart(versionCode) || !OrderFiles::isSafeNamePart(paperTypeCode)) {
                qWarning() << "The paper type codes cannot be used in a file name";
                break;
            }
            working = uniquePageBase(versionCode, paperTypeCode, j) + QStringLiteral(".swbin");
        }
        const int pageNo = AdmissionBook::pageNumber(given.value(QStringLiteral("page_no")));
        qInfo() << "TransactionManager::admissionBookOrder()" << pageNo
                << text(given, QStringLiteral("page_no"));
        page[QStringLiteral("operating_ink_File")] = working;
        page[QStringLiteral("ink_File")] = OrderFiles::basePath(working) + QStringLiteral(".sbin");
        page[QStringLiteral("book_no")] = bookNo;
        page[QStringLiteral("page_no")] = pageNo;
        page[QStringLiteral("paper_type_code")] = pageNo == 0 ? defaultPaperTypeCode1 : defaultPaperTypeCode2;
        if (text(given, QStringLiteral("page_trn_dt")).isEmpty())
            page[QStringLiteral("page_trn_dt")] = nowText();
        page[QStringLiteral("dt_last_used")] = page.value(QStringLiteral("page_trn_dt"));
        if (text(given, QStringLiteral("user_code")).isEmpty())
            page[QStringLiteral("user_code")] = setting(USER_CODE);
        m_bookPages.append(page);
        // Page 0 is drawn by the navigation that opens the book.
        if (j > 0)
            m_renderer.renderAdmissionPage(
                given.value(QStringLiteral("page_info_code")).toString(), working, j, false, false);
    }
}

void AdmissionBooks::keepInkPage(int currentPageIndex)
{
    if (currentPageIndex < 0 || currentPageIndex >= m_bookPages.size())
        return;
    const QJsonObject page = m_bookPages.at(currentPageIndex).toObject();
    m_renderer.renderAdmissionPage(page.value(QStringLiteral("page_info_code")).toString(),
        page.value(QStringLiteral("operating_ink_File")).toString(), currentPageIndex, true, true);
}

void AdmissionBooks::renderBookForPrint()
{
    for (int i = 0; i < m_bookPages.size(); ++i) {
        const QJsonObject page = m_bookPages.at(i).toObject();
        const QString code = page.value(QStringLiteral("page_info_code")).toString();
        const QString name = code.isEmpty()
            ? PageRenderer::printName(QStringLiteral("PrintNewAdmission"), QStringLiteral("_%1").arg(i))
            : PageRenderer::printName(QStringLiteral("PrintAdmission"), QLatin1Char('_') + code);
        const QString background = AdmissionBook::formImagePath(
            m_dataDir, page.value(QStringLiteral("paper_type_version_code")).toString());
        m_renderer.renderForPrint(QJsonArray(), QJsonObject(),
            page.value(QStringLiteral("page_address")).toString(), code, background,
            page.value(QStringLiteral("operating_ink_File")).toString(),
            page.value(QStringLiteral("ink_File")).toString(), name);
    }
}

void AdmissionBooks::discardOpenBook(bool admissionInSync)
{
    qInfo() << "TransactionManager::discardAdmissionOrder():" << admissionInSync;
    // Committed ink is the book's only copy while its book file waits to be sent, and while
    // a page is in the send queue: it stays then, whatever the editor says.
    const QString bookFile = AdmissionBook::filePath(m_dataDir, text(m_bookCover, QStringLiteral("book_no")));
    const bool bookWaits = !bookFile.isEmpty() && QFile::exists(bookFile);
    forgetCover();
    for (int i = m_bookPages.size() - 1; i >= 0; --i) {
        const QJsonObject page = m_bookPages.at(i).toObject();
        const QString working = page.value(QStringLiteral("operating_ink_File")).toString();
        const QString committed = page.value(QStringLiteral("ink_File")).toString();
        if (OrderFiles::isInsideFolder(working, AdmissionBook::folder(m_dataDir)))
            deleteFile(working);
        if (working == m_pen.target())
            m_pen.release();
        if (admissionInSync && !bookWaits && !inkInTransfer(committed)
            && OrderFiles::isInsideFolder(committed, AdmissionBook::folder(m_dataDir)))
            deleteFile(committed);
        deleteFile(m_dataDir + DataFiles::admissionBookImage(i));
        m_bookPages.removeLast();
    }
    emit discardTransactionsRelates(QString());
}

void AdmissionBooks::discardSentPages(const QJsonArray &admissionBook, bool discardOnSuccess)
{
    qInfo() << "TransactionManager::discardAdmissionOrder():" << discardOnSuccess;
    // Saving emptied the current book: a book open now was opened since, and belongs to the
    // editor; it is left as it is, with the working ink files of its pages. The editor is
    // told of a discard only when nothing is open for writing: the signal clears its record
    // that the page open now was written on.
    const bool pageOpen = !m_bookPages.isEmpty() || !m_pen.target().isEmpty();
    if (m_bookPages.isEmpty())
        m_bookCover = QJsonObject();
    for (const QJsonValue &value : admissionBook) {
        const QJsonObject page = value.toObject();
        const QString working = page.value(QStringLiteral("operating_ink_File")).toString();
        const QString committed = page.value(QStringLiteral("ink_File")).toString();
        if (!isPageOfOpenBook(working)
            && OrderFiles::isInsideFolder(working, AdmissionBook::folder(m_dataDir)))
            deleteFile(working);
        if (discardOnSuccess && !inkInTransfer(committed)
            && OrderFiles::isInsideFolder(committed, AdmissionBook::folder(m_dataDir)))
            deleteFile(committed);
    }
    if (!pageOpen)
        emit discardTransactionsRelates(QString());
}

void AdmissionBooks::forgetCover()
{
    m_bookCover = QJsonObject();
}

bool AdmissionBooks::saveOpenBook(const QString &draft, bool forceSend)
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

    makePrivateDirectory(AdmissionBook::folder(m_dataDir));
    const QString path = AdmissionBook::filePath(m_dataDir, text(m_bookCover, QStringLiteral("book_no")));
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
        return false;
    }
    return true;
}

void AdmissionBooks::closeBook()
{
    m_bookCover = QJsonObject();
    m_bookPages = QJsonArray();
    m_pen.release();
}
