// Admission books: the current book open in the editor, its pages and their ink files,
// moving from page to page, rebuilding a book written before, and discarding books.
#include "transactionmanager.h"

#include "admissionbook.h"
#include "durablefile.h"
#include "filemanager.h"
#include "orderfiles.h"
#include "pagerenderer.h"
#include "storeaccess.h"
#include "vocabulary.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonDocument>
#include <QtDebug>

#include <cmath>

QString getOrderTimeStamp()
{
    return QDateTime::currentDateTime().toString(ORDER_TIME_STAMP_FORMAT);
}

namespace AdmissionBook {

int pageNumber(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toInt();
    const QString text = value.toString();
    if (text.isEmpty())
        return 0;
    for (const QChar c : text) {
        if (!c.isDigit())
            return 0;
    }
    return text.toInt();
}

QString text(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // A whole number within the range of qint64 is written as an integer; any other number
    // (1e300, say) as the double's text, never converted out of range.
    const double number = value.toDouble();
    if (value.isDouble() && number >= -9223372036854775808.0 && number < 9223372036854775808.0
        && number == std::trunc(number))
        return QString::number(qint64(number));
    return value.toVariant().toString();
}

QString committedInkOf(const QJsonObject &page)
{
    const QString ink = page.value(QStringLiteral("ink_File")).toString();
    if (!ink.isEmpty())
        return ink;
    const QString working = page.value(QStringLiteral("operating_ink_File")).toString();
    return working.isEmpty() ? QString() : OrderFiles::basePath(working) + QStringLiteral(".sbin");
}

QJsonObject load(const QString &path)
{
    if (path.isEmpty() || !QFile::exists(path))
        return QJsonObject();
    return FileManager::loadJson(path, true).object();
}

bool save(const QString &path, const QJsonObject &cover, const QJsonArray &pages)
{
    const QJsonObject book { { QStringLiteral("bookCover"), cover }, { QStringLiteral("bookData"), pages } };
    return FileManager::saveFile(QJsonDocument(book).toJson(QJsonDocument::Compact), path, true);
}

bool commitInk(const QString &working, const QString &committed)
{
    if (QFile::exists(working) && !DurableFile::syncFile(working))
        return false;
    const QString ink = FileManager::readFile(working, false, false);
    if (!ink.isEmpty()) {
        QFile committedFile(committed);
        if (committedFile.exists() && !committedFile.open(QIODevice::ReadOnly))
            return false;
        QByteArray content = committedFile.isOpen() ? committedFile.readAll() : QByteArray();
        committedFile.close();
        if (!ink.startsWith(QLatin1Char(',')))
            content += ',';
        content += ink.toUtf8();
        if (!OrderFiles::replaceFile(committed, content))
            return false;
    }
    // The ink is in the committed file on the disk: a working file left by a failed removal is
    // taken for committed at the next start.
    DurableFile::remove(working);
    return true;
}

} // namespace AdmissionBook

namespace {

QString nowText()
{
    return QDateTime::currentDateTime().toString(TIME_STAMP_FORMAT);
}

} // namespace

using AdmissionBook::text;

QString TransactionManager::admissionFolder() const
{
    return m_dataDir + QStringLiteral("admissionOrders");
}

QString TransactionManager::bookFilePath(const QString &bookNo) const
{
    // The number comes from the server for a book known to it: it must stay a plain name.
    if (bookNo.isEmpty() || !OrderFiles::isSafeNamePart(bookNo))
        return QString();
    return admissionFolder() + QStringLiteral("/%1.ajbin").arg(bookNo);
}

// The base name of a new page's ink files: codes, page index and the time of creation. A
// name that is taken (another book's page made in the same second) moves on by a second,
// so two pages never share an ink file.
QString TransactionManager::uniquePageBase(
    const QString &versionCode, const QString &paperTypeCode, int index) const
{
    const QString prefix = admissionFolder() + QLatin1Char('/') + versionCode + QLatin1Char('_')
        + paperTypeCode + QLatin1Char('_') + QString::number(index);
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

// The form image as it was downloaded: its ending is that of the server's file, ".png"
// or another image type.
QString TransactionManager::formImagePath(const QString &versionCode) const
{
    const QString folder = m_dataDir + QStringLiteral("forms/Prescription/");
    const QString png = folder + versionCode + QStringLiteral(".png");
    if (versionCode.isEmpty() || !OrderFiles::isSafeNamePart(versionCode) || QFile::exists(png))
        return png;
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    for (const QString &type : SupportedFileTypes) {
        const QString path = folder + versionCode + type;
        if (formats.contains(type.mid(1).toLatin1()) && QFile::exists(path))
            return path;
    }
    return png;
}

bool TransactionManager::inkInTransfer(const QString &path) const
{
    return m_sendQueue.isInTransfer(path);
}

bool TransactionManager::isPageOfOpenBook(const QString &workingInk) const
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

void TransactionManager::setUpAdmissionBooks()
{
    // A print copy is drawn from a copy of the page's ink; the copy goes once it is drawn.
    connect(this, &TransactionManager::orderReadyForPrint, this, [this](const QString &filePath) {
        const QString copy = m_printInkCopies.take(filePath);
        if (!copy.isEmpty())
            QFile::remove(copy);
    });

    // Nothing is open at start. What a crash or a power cut can leave of a save: ink copies
    // go, an interrupted replacement of committed ink is finished; a working ink file whose
    // ink already is at the end of the committed file was committed, and an empty one holds
    // nothing: both go (once the committed file beside them is known to be on the disk), so
    // that the book is not taken for one open in the editor and is sent again.
    QDir folder(admissionFolder());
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

void TransactionManager::admissionBookNavigate(QString paperTypeVersionCode, QString paperTypeCode,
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
    makePrivateDirectory(admissionFolder());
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
    renderCurrentAdmissionPage(left.value(QStringLiteral("page_info_code")).toString(),
        left.value(QStringLiteral("operating_ink_File")).toString(), currentPageIndex, false, forceNotify);
}

void TransactionManager::addLegacyPagesToAdmissionBook(QString defaultPaperTypeVersionCode1,
    QString defaultPaperTypeVersionCode2, QString defaultPaperTypeCode1, QString defaultPaperTypeCode2,
    QString bookId, QJsonArray pagesArray)
{
    discardAdmissionOrder(true);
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
        makePrivateDirectory(admissionFolder());
        const QJsonObject given = pagesArray.at(j).toObject();
        QJsonObject page = given;
        QString working = given.value(QStringLiteral("operating_ink_File")).toString();
        if (!working.isEmpty()
            && (!OrderFiles::isInsideFolder(working, admissionFolder())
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
            renderCurrentAdmissionPage(
                given.value(QStringLiteral("page_info_code")).toString(), working, j, false, false);
    }
}

void TransactionManager::keepCurrentInkPage(const int &currentPageIndex)
{
    if (currentPageIndex < 0 || currentPageIndex >= m_bookPages.size())
        return;
    const QJsonObject page = m_bookPages.at(currentPageIndex).toObject();
    renderCurrentAdmissionPage(page.value(QStringLiteral("page_info_code")).toString(),
        page.value(QStringLiteral("operating_ink_File")).toString(), currentPageIndex, true, true);
}

void TransactionManager::totalRenderCurrentAdmissionBook()
{
    for (int i = 0; i < m_bookPages.size(); ++i) {
        const QJsonObject page = m_bookPages.at(i).toObject();
        const QString code = page.value(QStringLiteral("page_info_code")).toString();
        const QString name = code.isEmpty()
            ? PageRenderer::printName(QStringLiteral("PrintNewAdmission"), QStringLiteral("_%1").arg(i))
            : PageRenderer::printName(QStringLiteral("PrintAdmission"), QLatin1Char('_') + code);
        const QString background
            = formImagePath(page.value(QStringLiteral("paper_type_version_code")).toString());
        processOrderForPrint(QJsonArray(), QJsonObject(),
            page.value(QStringLiteral("page_address")).toString(), code, background,
            page.value(QStringLiteral("operating_ink_File")).toString(),
            page.value(QStringLiteral("ink_File")).toString(), name);
    }
}

void TransactionManager::discardAdmissionOrder(bool admissionInSync)
{
    qInfo() << "TransactionManager::discardAdmissionOrder():" << admissionInSync;
    // Committed ink is the book's only copy while its book file waits to be sent, and while
    // a page is in the send queue: it stays then, whatever the editor says.
    const QString bookFile = bookFilePath(text(m_bookCover, QStringLiteral("book_no")));
    const bool bookWaits = !bookFile.isEmpty() && QFile::exists(bookFile);
    resetInkPin();
    for (int i = m_bookPages.size() - 1; i >= 0; --i) {
        const QJsonObject page = m_bookPages.at(i).toObject();
        const QString working = page.value(QStringLiteral("operating_ink_File")).toString();
        const QString committed = page.value(QStringLiteral("ink_File")).toString();
        if (OrderFiles::isInsideFolder(working, admissionFolder()))
            deleteFile(working);
        if (working == m_pen.target())
            m_pen.release();
        if (admissionInSync && !bookWaits && !inkInTransfer(committed)
            && OrderFiles::isInsideFolder(committed, admissionFolder()))
            deleteFile(committed);
        deleteFile(m_dataDir + QStringLiteral("admissionBook_%1.png").arg(i));
        m_bookPages.removeLast();
    }
    emit discardTransactionsRelates(QString());
}

void TransactionManager::discardAdmissionOrder(QJsonArray admissionBook, bool discardOnSuccess)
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
        if (!isPageOfOpenBook(working) && OrderFiles::isInsideFolder(working, admissionFolder()))
            deleteFile(working);
        if (discardOnSuccess && !inkInTransfer(committed)
            && OrderFiles::isInsideFolder(committed, admissionFolder()))
            deleteFile(committed);
    }
    if (!pageOpen)
        emit discardTransactionsRelates(QString());
}

void TransactionManager::resetInkPin()
{
    m_bookCover = QJsonObject();
}

void TransactionManager::removeArchivedAdmissionBook(QString admissionBookNo)
{
    FileManager::removeArchivedAdmissionBookFromJsonArrayFile(
        m_dataDir + QStringLiteral("residents/AdmissionBooks.rjbin"), admissionBookNo, true);
}
