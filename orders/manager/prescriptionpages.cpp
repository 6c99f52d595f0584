// Prescription pages: opening a page for writing, saving and sending it, discarding it,
// and sending archived orders again.
#include "prescriptionpages.h"

#include "datafiles.h"
#include "durablefile.h"
#include "filemanager.h"
#include "inkcapture.h"
#include "inkpoints.h"
#include "orderfiles.h"
#include "orderrequest.h"
#include "ordersendqueue.h"
#include "pagerenderer.h"
#include "storeaccess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QtDebug>

PrescriptionPages::PrescriptionPages(
    const QString &dataDir, InkCapture &pen, PageRenderer &renderer, OrderSendQueue &queue, QObject *parent)
    : QObject(parent)
    , m_dataDir(dataDir)
    , m_pen(pen)
    , m_renderer(renderer)
    , m_queue(queue)
{
}

QString PrescriptionPages::folder() const
{
    return m_dataDir + DataFiles::prescriptionOrdersFolder;
}

// A crash or a power cut can interrupt a save between its steps; at start nothing is open,
// so finish what the steps leave behind: an interrupted replacement of the committed ink is
// finished (never losing its newest whole copy), and a working ink file whose ink already
// went into the committed file is removed, so that the order is not taken for a page open
// for editing.
void PrescriptionPages::recoverInterruptedSaves()
{
    QDir prescriptions(folder());
    if (!prescriptions.exists())
        return;
    OrderFiles::finishInterruptedReplacements(prescriptions.path());
    for (const QFileInfo &info : prescriptions.entryInfoList({ QStringLiteral("*.swbin") }, QDir::Files)) {
        const QString working = info.absoluteFilePath();
        const QString committed = OrderFiles::basePath(working) + QStringLiteral(".sbin");
        if (!QFile::exists(committed))
            continue;
        const QString ink = FileManager::readFile(working, false, false);
        if (ink.isEmpty() || FileManager::readFile(committed, false, false).endsWith(ink)) {
            qInfo() << "removing working ink file of an interrupted session:" << info.fileName();
            OrderFiles::removeCommittedWorkingInk(working, committed);
        }
    }
}

void PrescriptionPages::closeOpenPage()
{
    m_pen.release();
    m_vdfFile.clear();
    m_renderer.dropOverlayRenders();
}

// The page takes ink only once its files are all in place; before that no page is open, so
// a refused or failed open can never hand the pen to the page open before.
void PrescriptionPages::openPage(const QString &base, bool made)
{
    ++m_openings;
    m_pen.setTarget(base + QStringLiteral(".swbin"), made);
    m_vdfFile = base + QStringLiteral(".sbin");
    m_renderer.dropOverlayRenders();
}

// A page's files are made as it opens. When none of them is there yet (a new page, a server page
// opened here the first time), the page opens at once and they are made and synced on the pool
// (makeLater); a power cut loses nothing while they are not on the disk, since nothing the user
// wrote is in them, and a save settles the making first. A page with files keeps them durable as
// they are replaced.
bool PrescriptionPages::makeWorkingFile(const QString &base)
{
    return OrderFiles::createEmpty(base + QStringLiteral(".swbin"));
}

namespace {

// The sealed form of a page information file's content; false when it cannot be sealed.
bool seal(const QByteArray &plain, QByteArray &sealed)
{
    sealed = plain.isEmpty() ? plain : FileManager::encryptData(plain);
    return plain.isEmpty() || !sealed.isEmpty();
}

// Writes a new page information file (see OrderFiles::writeNew) with the line
// FileManager::saveFile writes for the same file.
bool writeNewSealed(const QString &path, const QByteArray &sealed)
{
    qInfo().noquote() << "Saving data to file:" << path;
    return OrderFiles::writeNew(path, sealed);
}

} // namespace

bool PrescriptionPages::writePageInfo(
    const QString &base, const QByteArray &pageInfo, const QByteArray &metaData)
{
    return FileManager::saveFile(pageInfo, base + QStringLiteral(".bbin"), true)
        && FileManager::saveFile(metaData, base + QStringLiteral(".mbin"), true);
}

bool PrescriptionPages::makeLater(
    const QString &base, const QByteArray &pageInfo, const QByteArray &metaData, bool blank)
{
    QByteArray sealedInfo;
    QByteArray sealedMeta;
    if (!seal(pageInfo, sealedInfo) || !seal(metaData, sealedMeta))
        return false;
    const QString working = base + QStringLiteral(".swbin");
    // Made again after a failure: ink the pen already wrote into the working file stays. The lines
    // logged are those of a page whose files are made as it opens; a new page goes on after a
    // working file that cannot be made, a server page does not.
    const auto make = [folder = folder(), base, working, sealedInfo, sealedMeta, blank] {
        makePrivateDirectory(folder);
        const bool workingMade = QFile::exists(working) || OrderFiles::writeNew(working, QByteArray());
        if (!workingMade)
            qWarning() << "The vdfw file file can not be created";
        else if (blank)
            qInfo() << "TransactionManager::The .swbin file file was successfully created" << working;
        if (!workingMade && !blank)
            return false;
        const bool infoMade = writeNewSealed(base + QStringLiteral(".bbin"), sealedInfo);
        if (infoMade && blank)
            qInfo() << "onBlankPrescriptionViewed bg file data added";
        const bool metaMade
            = (blank || infoMade) && writeNewSealed(base + QStringLiteral(".mbin"), sealedMeta);
        if (metaMade)
            qInfo() << (blank ? "onBlankPrescriptionViewed mf file data added"
                              : "end creating transaction files");
        const bool made = workingMade && infoMade && metaMade;
        if (!made)
            qWarning() << "The files of the page can not be made, Save & Send tries again:" << base;
        return made;
    };
    m_syncs.makeLater(base, { working, base + QStringLiteral(".bbin"), base + QStringLiteral(".mbin") }, make,
        this, [this, working, opening = m_openings + 1] {
            if (m_openings == opening && m_pen.target() == working)
                m_pen.targetMade();
        });
    return true;
}

void PrescriptionPages::openBlankPage(const QString &metaData, const QString &paperTypeCode)
{
    qInfo() << "TransactionManager::onBlankPrescriptionViewed()";
    const QString previous = m_vdfFile;
    closeOpenPage();
    if (m_dataDir.isEmpty()) {
        qWarning() << "The application directory is empty";
        return;
    }
    if (metaData.isEmpty() || paperTypeCode.isEmpty()) {
        qWarning() << "The patient meta data or paper type code is empty";
        return;
    }
    const QString patientCode = getValueFromJsonObjString(metaData, QStringLiteral("patient_code"));
    if (!OrderFiles::isSafeNamePart(patientCode) || !OrderFiles::isSafeNamePart(paperTypeCode)) {
        qWarning() << "The patient code or paper type code cannot be used in a file name";
        return;
    }
    clearOrder(previous, true);

    // The name holds the second the page is opened. A page of the same resident and paper saved
    // within that second still has its files (or has them still being made): the new page takes
    // the next free second, or it would overwrite that page's information and add its ink to that
    // page's order.
    QDateTime now = QDateTime::currentDateTime();
    const QString stem = folder() + QLatin1Char('/') + patientCode + QLatin1Char('_') + paperTypeCode;
    QString base = stem + now.toString(FILE_DATE_TIME_FORMAT);
    while (m_syncs.pending(base) || OrderFiles::anyPageFile(base)) {
        now = now.addSecs(1);
        base = stem + now.toString(FILE_DATE_TIME_FORMAT);
    }

    const QString stamp = now.toString(TIME_STAMP_FORMAT);
    QJsonObject pageInfo;
    pageInfo[QStringLiteral("paper_type_code")] = paperTypeCode;
    pageInfo[QStringLiteral("page_info_code")] = base + QStringLiteral(".sbin");
    pageInfo[QStringLiteral("user_code")] = setting(USER_CODE);
    pageInfo[QStringLiteral("page_trn_dt")] = stamp;
    pageInfo[QStringLiteral("dt_last_used")] = stamp;
    pageInfo[QStringLiteral("dis_dt_last_used")] = stamp;
    // The page opens at once: its folder and files are made on the pool.
    if (!makeLater(base, QJsonDocument(pageInfo).toJson(QJsonDocument::Compact), metaData.toUtf8(), true)) {
        // Without its resident an order could never be sent: the page is not opened.
        qWarning() << "The page information of the new page can not be written";
        return;
    }
    openPage(base, false);
}

void PrescriptionPages::openSyncedPage(
    const QString &metaData, const QString &pageInfoCode, QJsonObject patientOrder)
{
    qInfo() << "TransactionManager::onSyncPrescriptionViewed()";
    closeOpenPage();
    if (m_dataDir.isEmpty() || metaData.isEmpty()) {
        qWarning() << "The application directory or patient info code is empty";
        return;
    }
    if (pageInfoCode.isEmpty() || !OrderFiles::isSafeNamePart(pageInfoCode)) {
        qWarning() << "The page info code cannot be used as a file name";
        return;
    }
    const QString base = folder() + QLatin1Char('/') + pageInfoCode;
    // A page opened here the first time (or again while its files are still being made) opens at
    // once: its folder and files are made on the pool.
    const bool fresh = m_syncs.pending(base) || !OrderFiles::anyPageFile(base);
    patientOrder[QStringLiteral("user_code")] = setting(USER_CODE);
    patientOrder[QStringLiteral("page_trn_dt")] = QDateTime::currentDateTime().toString(TIME_STAMP_FORMAT);
    const QByteArray pageInfo = QJsonDocument(patientOrder).toJson(QJsonDocument::Compact);
    if (fresh) {
        if (!makeLater(base, pageInfo, metaData.toUtf8(), false)) {
            qWarning() << "The page information can not be written, the page is not opened";
            return;
        }
        openPage(base, false);
        return;
    }
    makePrivateDirectory(folder());
    if (!makeWorkingFile(base)) {
        qWarning() << "The vdfw file file can not be created";
        return;
    }
    if (!writePageInfo(base, pageInfo, metaData.toUtf8())) {
        qWarning() << "The page information can not be written, the page is not opened";
        m_syncs.drop(base);
        deleteFile(base + QStringLiteral(".swbin"));
        return;
    }
    qInfo() << "end creating transaction files";
    openPage(base);
}

void PrescriptionPages::openArchivedPage(const QString &pageInfoCodeLegacy, const QString &vdfFile)
{
    qInfo() << "TransactionManager::onUnsyncPrescriptionViewed()";
    closeOpenPage();
    if (!OrderFiles::isInsideFolder(vdfFile, folder())) {
        qWarning() << "The archived order is not a file of the prescription orders folder";
        return;
    }
    const QString base = OrderFiles::basePath(vdfFile);
    if (!OrderFiles::createEmpty(base + QStringLiteral(".swbin"))) {
        qWarning() << "The vdfw file file can not be created";
        return;
    }
    openPage(base);
    renderOpenPage(OrderFiles::legacyPageCode(pageInfoCodeLegacy), false);
}

void PrescriptionPages::clearOrder(QString vdfFile, bool currentSessionOnly)
{
    qInfo() << "TransactionManager::clearPrescriptionOrder()";
    if (vdfFile.isEmpty())
        return;
    if (!OrderFiles::isInsideFolder(vdfFile, folder())) {
        qWarning() << "refusing to delete order files outside the prescription orders folder";
        return;
    }
    const QString base = OrderFiles::basePath(vdfFile);
    if (m_syncs.drop(base)) {
        // The page's files were still being made: the pool removes what it makes.
        m_pen.letGoOf(base + QStringLiteral(".swbin"));
        qInfo() << "the files of the page are removed once made:" << base;
        return;
    }
    const QString working = base + QStringLiteral(".swbin");
    if (!QFile::exists(vdfFile)) {
        qInfo() << "vdf file does not exist delete reseduals";
        removeUnsavedFiles(base,
            { working, base + QStringLiteral(".lock"), base + QStringLiteral(".bbin"),
                base + QStringLiteral(".mbin") });
        return;
    }
    removeUnsavedFiles(base, { working });
    qInfo() << "vdf file exist check for user decession";
    if (currentSessionOnly)
        return;
    TransactionLock::tryUnlock(base);
    deleteFile(vdfFile);
    for (const QString &path : { base + QStringLiteral(".bbin"), base + QStringLiteral(".mbin") }) {
        if (QFile::exists(path)) {
            qInfo() << "removing:" << path;
            deleteFile(path);
        }
    }
    emit discardTransactionsRelates(vdfFile);
}

void PrescriptionPages::discardOpenOrder()
{
    clearOrder(m_vdfFile, true);
}

void PrescriptionPages::discardOrder(const QString &VDFFile)
{
    if (!OrderFiles::isSafeNamePart(VDFFile)) {
        qWarning() << "refusing to discard an order outside the prescription orders folder";
        return;
    }
    clearOrder(QDir(folder()).path() + QLatin1Char('/') + VDFFile, true);
}

void PrescriptionPages::removeWorkingInk(const QString &path)
{
    m_pen.letGoOf(path);
    if (QFile::exists(path) && !DurableFile::remove(path))
        qWarning() << "The working ink file can not be removed:" << path;
}

void PrescriptionPages::removeUnsavedFiles(const QString &base, const QStringList &paths)
{
    m_pen.letGoOf(base + QStringLiteral(".swbin"));
    QStringList there;
    for (const QString &path : paths) {
        if (QFile::exists(path)) {
            qInfo() << "removing:" << path;
            there << path;
        }
    }
    if (!there.isEmpty())
        m_syncs.removeLater(base, there);
}

// Moves the ink written since the page was opened into the committed ink file. The working
// ink is on the disk first, the new committed file replaces the old one in one step, and the
// working file is removed only once that is on the disk: a crash, a power cut or a full disk
// leaves the ink in one of the two.
bool PrescriptionPages::commitWorkingInk()
{
    // The page's own files are on the disk before anything makes it saved, with the ink the pen
    // kept while they were being made.
    if (!m_syncs.settle(OrderFiles::basePath(m_vdfFile)))
        return false;
    m_pen.targetMade();
    if (QFile::exists(m_pen.target()) && !DurableFile::syncFile(m_pen.target())) {
        qWarning() << "The working ink file can not be synced to the disk";
        return false;
    }
    const QString working = FileManager::readFile(m_pen.target(), false, false);
    if (working.isEmpty()) {
        // Nothing new; an existing committed file stays as it is, a missing one is not
        // created (an empty order would never leave the tablet).
        removeWorkingInk(m_pen.target());
        return true;
    }
    QFile committedFile(m_vdfFile);
    if (committedFile.exists() && !committedFile.open(QIODevice::ReadOnly)) {
        qWarning() << "The vdfFile file can not be opened";
        return false;
    }
    QByteArray committed = committedFile.isOpen() ? committedFile.readAll() : QByteArray();
    committedFile.close();
    if (!working.startsWith(QLatin1Char(',')))
        committed += ',';
    committed += working.toUtf8();
    if (!OrderFiles::replaceFile(m_vdfFile, committed)) {
        qWarning() << "The vdfFile file can not be opened";
        return false;
    }
    removeWorkingInk(m_pen.target());
    return true;
}

void PrescriptionPages::sendOpenPage(bool printPrescriptionEnabled, const QJsonArray &paperTypeFieldsData,
    const QJsonObject &patientMetaData, const QString &pageAddress, const QString &pageInfoCodeLegacy,
    const QString &background)
{
    if (m_vdfFile.isEmpty()) {
        qWarning() << "No page is open, nothing is saved";
        emit prescriptionOrderNotSaved(false);
        return;
    }
    if (!m_pen.holdsInk() && FileManager::readFile(m_pen.target(), false, false).trimmed().isEmpty()
        && FileManager::readFile(m_vdfFile, false, false).trimmed().isEmpty()) {
        // Nothing written: the page stays open as it is, for more writing or a discard.
        qWarning() << "nothing written on the page, nothing to send";
        emit prescriptionOrderNotSaved(true);
        return;
    }
    if (!commitWorkingInk()) {
        // The ink stays in the working file and the page stays open for writing.
        emit prescriptionOrderNotSaved(false);
        return;
    }
    m_pen.release();
    createOrder(m_vdfFile, printPrescriptionEnabled, false, paperTypeFieldsData, patientMetaData, pageAddress,
        pageInfoCodeLegacy, background);
}

void PrescriptionPages::createOrder(QString vdfwFile, bool printEnabled, bool resend,
    const QJsonArray &paperTypeFieldsData, const QJsonObject &patientMetaData, const QString &pageAddress,
    const QString &pageInfoCodeLegacy, QString background)
{
    const QString base = OrderFiles::basePath(vdfwFile);
    const QString ink = FileManager::readFile(vdfwFile, false, false).trimmed();
    if (ink.isEmpty()) {
        qWarning() << ".sbin file is empty, nothing to send";
        // Nothing was written: no empty order is kept on the tablet. The open page keeps
        // its information files until the editor discards it.
        if (QFile::exists(vdfwFile)) {
            TransactionLock::tryUnlock(base);
            deleteFile(vdfwFile);
            if (resend) {
                deleteFile(base + QStringLiteral(".bbin"));
                deleteFile(base + QStringLiteral(".mbin"));
                emit discardTransactionsRelates(vdfwFile);
            }
        }
        if (!resend)
            emit prescriptionOrderNotSaved(true);
        return;
    }
    if (setting(MOBILE_URL).isEmpty()) {
        qWarning() << "The application directory is empty, or mobile url is not  valid";
        // The page is kept as an archived order; it goes out once the server is known.
        if (!resend) {
            emit orderResponseHasError(true);
            emit prescriptionOrderArchived(vdfwFile);
        }
        return;
    }

    const QString health = batteryHealth();
    const QString pageInfo = FileManager::readFile(base + QStringLiteral(".bbin"), true, false);
    const QString metaData = FileManager::readFile(base + QStringLiteral(".mbin"), true, false);
    TransactionLock::tryLock(base);

    const QString patientCode = getValueFromJsonObjString(metaData, QStringLiteral("patient_code"));
    const QString pageAddressValue = getValueFromJsonObjString(pageInfo, QStringLiteral("page_address"));
    const QString pageInfoCode = getValueFromJsonObjString(pageInfo, QStringLiteral("page_info_code"));
    const QString paperTypeCode = getValueFromJsonObjString(pageInfo, QStringLiteral("paper_type_code"));
    const QString pageTrnDt = getValueFromJsonObjString(pageInfo, QStringLiteral("page_trn_dt"));
    const QString userCode = getValueFromJsonObjString(pageInfo, QStringLiteral("user_code"));
    qInfo() << "queuing transaction with user_code=" << userCode;

    OrderRequest::FormItems form;
    form << qMakePair(QStringLiteral("machine_code"), setting(UUID_CODE))
         << qMakePair(QStringLiteral("user_code"), userCode)
         << qMakePair(QStringLiteral("facility_code"), setting(FACILITY_CODE))
         << qMakePair(QStringLiteral("role_type"), setting(ROLE_TYPE))
         << qMakePair(QStringLiteral("page_info_code"), pageInfoCode)
         << qMakePair(QStringLiteral("page_address"), pageAddressValue);
    if (!metaData.isEmpty())
        form << qMakePair(QStringLiteral("metadata"), metaData);
    form << qMakePair(QStringLiteral("paper_type_code"), paperTypeCode)
         << qMakePair(QStringLiteral("file_data"), InkPoints::uploadText(ink))
         << qMakePair(QStringLiteral("patient_code"), patientCode)
         << qMakePair(QStringLiteral("unit_code"), setting(UNIT_CODE))
         << qMakePair(QStringLiteral("page_trn_dt"), pageTrnDt)
         << qMakePair(QStringLiteral("battery_health"), health)
         << qMakePair(QStringLiteral("with_patient"), QStringLiteral("1"))
         << qMakePair(QStringLiteral("batch_code"), QStringLiteral("20210204031414523652"))
         << qMakePair(QStringLiteral("doctor_code"), QStringLiteral("DC2020060808070001"))
         << qMakePair(QStringLiteral("is_verbal"), QStringLiteral("1"))
         << qMakePair(QStringLiteral("is_stylus"), QStringLiteral("1"));
    // The resident's data and the page information stay out of the log: codes and sizes only.
    qInfo() << "TransactionManager::paper_type_code:" << paperTypeCode;
    qInfo() << "TransactionManager::meta_data:" << metaData.size() << "characters";
    qInfo() << "TransactionManager::imageData:" << pageInfo.size() << "characters";
    qInfo() << "TransactionManager::patient_code:" << patientCode;
    qInfo() << "TransactionManager::page_info_code:" << pageInfoCode;
    qInfo() << "TransactionManager::page_address:" << pageAddressValue;

    emit switchActivityCheckInterval(true, Transaction);
    if (printEnabled) {
        if (background.startsWith(QLatin1String("file:///")))
            background.remove(0, int(qstrlen("file:///")));
        renderOpenPageForPrint(
            paperTypeFieldsData, patientMetaData, pageAddress, pageInfoCodeLegacy, background);
    }
    m_queue.addOrder(OrderRequest::build(), OrderRequest::encodeForm(form), PRESCRIPTION, vdfwFile,
        pageInfoCode, resend, false);
}

void PrescriptionPages::resendArchivedOrders()
{
    QDir prescriptions(folder());
    const QStringList working = prescriptions.entryList({ QStringLiteral("*.swbin") }, QDir::Files);
    for (const QFileInfo &info : prescriptions.entryInfoList({ QStringLiteral("*.sbin") }, QDir::Files)) {
        const QString abs = info.absoluteFilePath();
        const QString base = OrderFiles::basePath(abs);
        qInfo() << "orderPath" << base;
        if (working.contains(OrderFiles::basePath(info.fileName()) + QStringLiteral(".swbin"))) {
            qInfo() << QStringLiteral("skip sending order %1, transaction is open for editing")
                           .arg(info.fileName());
            continue;
        }
        if (TransactionLock::isLocked(base)) {
            qInfo()
                << QStringLiteral("skip sending order %1, transaction is in send queue").arg(info.fileName());
            continue;
        }
        qInfo() << "resend archived order file:" << abs;
        const QString metaData = FileManager::readFile(base + QStringLiteral(".mbin"), true, false).trimmed();
        emit removeArchivedPrescriptionOrder(
            getValueFromJsonObjString(metaData, QStringLiteral("patient_code")), abs);
        createOrder(abs, false, true, QJsonArray(), QJsonObject(), QString(), QString(), QString());
    }
}

bool PrescriptionPages::writingOnOtherPage(const QString &vdfFile) const
{
    return !m_pen.target().isEmpty() && OrderFiles::basePath(m_pen.target()) != OrderFiles::basePath(vdfFile);
}

void PrescriptionPages::renderOpenPage(const QString &pageInfoCodeLegacy, bool isRefresh)
{
    m_renderer.renderPrescriptionOverlay(m_pen.target(), m_vdfFile, pageInfoCodeLegacy, isRefresh);
}

void PrescriptionPages::renderOpenPageForPrint(const QJsonArray &paperTypeFieldsData,
    const QJsonObject &patientMetaData, const QString &pageAddress, const QString &pageInfoCodeLegacy,
    const QString &background)
{
    QString form = background;
    if (form.startsWith(QLatin1String("file:///")))
        form.remove(0, int(qstrlen("file:///")));
    const QString code = OrderFiles::legacyPageCode(pageInfoCodeLegacy);
    const QString name = code.isEmpty()
        ? PageRenderer::printName(QStringLiteral("PrintNewPrescription"), QString())
        : PageRenderer::printName(QStringLiteral("PrintPrescription"), QLatin1Char('_') + code);
    m_renderer.renderForPrint(
        paperTypeFieldsData, patientMetaData, pageAddress, code, form, m_pen.target(), m_vdfFile, name);
}
