// Page images for the screen and the printer, rendered on the global thread pool.
#include "transactionmanager.h"

#include "filemanager.h"
#include "inkpoints.h"
#include "inkrenderer.h"
#include "orderfiles.h"
#include "vocabulary.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QtDebug>

#include <atomic>
#include <cstdio>

namespace {

// Tells apart the temporary files of renders of one page image that run at the same time.
quint64 nextRenderNumber()
{
    // Shared by every render thread: the atomic increment gives each caller its own number,
    // starting at 1.
    static std::atomic<quint64> number { 0 };
    return ++number;
}

} // namespace

QString TransactionManager::printName(const QString &prefix, const QString &suffix) const
{
    // The name is the prefix, the current time in FILE_DATE_TIME_DETAILED_FORMAT, the suffix and
    // .png, so equal prefix and suffix in one formatted instant repeat a name.
    return prefix + QDateTime::currentDateTime().toString(FILE_DATE_TIME_DETAILED_FORMAT) + suffix
        + QStringLiteral(".png");
}

void TransactionManager::renderCurrentPrescriptionPage(
    const QString &pageInfoCodeLegacy, const bool &isRefresh)
{
    // Copied before the task is queued: the task renders the files that were current when it was
    // asked for, even if m_vdfwFile or m_vdfFile change meanwhile.
    const QString vdfw = m_vdfwFile;
    const QString vdf = m_vdfFile;
    const bool refresh = isRefresh;
    // Each render of the overlay is numbered; opening another page moves the number on
    // too. A render that is no longer the newest when it is done is dropped, so a slow
    // render never lays another page's ink over the form that is open now.
    const quint64 generation = m_overlayGeneration.fetch_add(1) + 1;
    // Runs off the calling thread; the lambda keeps this, so it reads m_dataDir and
    // m_overlayGeneration and emits prescriptionRendered from the task's thread.
    m_tasks.run([this, pageInfoCodeLegacy, refresh, vdfw, vdf, generation]() {
        const QString path = m_dataDir + QStringLiteral("prescriptionInkLayer.png");
        qInfo() << "start rendring page on seperate thread:" << path;
        // The generation in the temporary name keeps overlapping renders from writing the same
        // file before the newest one is chosen.
        const QString temp = path + QStringLiteral(".%1").arg(generation) + OrderFiles::tempSuffix();
        parseInkPoints(temp, prepareInkPoints(vdfw, vdf, pageInfoCodeLegacy), QString(), QString(),
            QJsonArray(), QJsonObject());
        {
            QMutexLocker locker(&renderOutputLock(path));
            // Checked and renamed under the output path's lock, so no other render of it renames
            // in between. This render took 5 from a counter at 4; if another was asked for since,
            // the counter reads 6 and this output is removed.
            if (m_overlayGeneration.load() != generation) {
                QFile::remove(temp);
                qInfo() << "dropping a stale render of the prescription page";
                return;
            }
            // Replaces the overlay image in one step, so a reader finds the earlier image or this
            // one, whole.
            std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData());
        }
        qInfo() << "end rendring page:" << path;
        emit prescriptionRendered(refresh);
    });
}

void TransactionManager::renderCurrentAdmissionPage(const QString &pageInfoCodeLegacy, const QString &inkFile,
    const int &currentPageIndex, const bool &isRefresh, const bool &notify)
{
    const int index = currentPageIndex;
    const bool refresh = isRefresh;
    const bool notifyEditor = notify;
    m_tasks.run([this, pageInfoCodeLegacy, inkFile, index, refresh, notifyEditor]() {
        const QString name = QStringLiteral("/admissionBook_%1.png").arg(index);
        const QString committed = OrderFiles::basePath(inkFile) + QStringLiteral(".sbin");
        qInfo() << "start rendring page:" << name << "pageInfoCodeLegacy:" << pageInfoCodeLegacy
                << "vdfw file:" << inkFile << "vdf file:" << committed;
        // The editor may load the image at any time: it is written beside it and takes its
        // place in one step, so a reader finds the earlier image or the new one, whole.
        const QString path = m_dataDir + QStringLiteral("admissionBook_%1.png").arg(index);
        // No generation check here: renders of the same index each rename in turn under the lock,
        // and the last to finish stays.
        const QString temp = path + QStringLiteral(".%1").arg(nextRenderNumber()) + OrderFiles::tempSuffix();
        parseInkPoints(temp, prepareInkPoints(inkFile, committed, pageInfoCodeLegacy), QString(), QString(),
            QJsonArray(), QJsonObject());
        {
            QMutexLocker locker(&renderOutputLock(path));
            // When the rename fails its temporary file is removed and the earlier image stays in
            // place.
            if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0)
                QFile::remove(temp);
        }
        emit admissionRendered(index, name, refresh, notifyEditor);
    });
}

void TransactionManager::keepCurrentInkPage(const int &currentPageIndex)
{
    // An index outside the book does nothing: with three pages, 3 and -1 are ignored.
    if (currentPageIndex < 0 || currentPageIndex >= m_bookPages.size())
        return;
    const QJsonObject page = m_bookPages.at(currentPageIndex).toObject();
    renderCurrentAdmissionPage(page.value(QStringLiteral("page_info_code")).toString(),
        page.value(QStringLiteral("operating_ink_File")).toString(), currentPageIndex, true, true);
}

void TransactionManager::totalRenderCurrentPrescriptionPage(const QJsonArray &paperTypeFieldsData,
    const QJsonObject &patientMetaData, const QString &pageAddress, const QString &pageInfoCodeLegacy,
    const QString &background)
{
    QString form = background;
    if (form.startsWith(QLatin1String("file:///")))
        form.remove(0, int(qstrlen("file:///")));
    const QString code = OrderFiles::legacyPageCode(pageInfoCodeLegacy);
    // An empty legacy code gives PrintNewPrescription plus the time; code A1 gives
    // PrintPrescription, the time, then _A1, each ending in .png.
    const QString name = code.isEmpty()
        ? printName(QStringLiteral("PrintNewPrescription"), QString())
        : printName(QStringLiteral("PrintPrescription"), QLatin1Char('_') + code);
    processOrderForPrint(
        paperTypeFieldsData, patientMetaData, pageAddress, code, form, m_vdfwFile, m_vdfFile, name);
}

void TransactionManager::totalRenderCurrentAdmissionBook()
{
    for (int i = 0; i < m_bookPages.size(); ++i) {
        const QJsonObject page = m_bookPages.at(i).toObject();
        const QString code = page.value(QStringLiteral("page_info_code")).toString();
        // Pages without a code take their index as suffix, so new pages printed in one pass get
        // different names even when the time is the same.
        const QString name = code.isEmpty()
            ? printName(QStringLiteral("PrintNewAdmission"), QStringLiteral("_%1").arg(i))
            : printName(QStringLiteral("PrintAdmission"), QLatin1Char('_') + code);
        const QString background
            = formImagePath(page.value(QStringLiteral("paper_type_version_code")).toString());
        processOrderForPrint(QJsonArray(), QJsonObject(),
            page.value(QStringLiteral("page_address")).toString(), code, background,
            page.value(QStringLiteral("operating_ink_File")).toString(),
            page.value(QStringLiteral("ink_File")).toString(), name);
    }
}

void TransactionManager::processOrderForPrint(const QJsonArray &paperTypeFieldsData,
    const QJsonObject &patientMetaData, const QString &pageAddress, const QString &pageInfoCodeLegacy,
    const QString &background, const QString &vdfw, const QString &vdf, const QString &outFileName)
{
    // Checked before the folder is made or a task queued: a rejected name yields no output and no
    // signal.
    if (!OrderFiles::isSafeNamePart(outFileName)) {
        qWarning() << "a print page name cannot be used as a file name";
        return;
    }
    // Made before the task is queued so the render can write into it at once.
    makePrivateDirectory(m_dataDir + QStringLiteral("printQueue"));
    m_tasks.run([=]() {
        const QString path = m_dataDir + QStringLiteral("printQueue/") + outFileName;
        // The lock on the output path spans the render and is released before the signal, so a
        // receiver of orderReadyForPrint finds the path unlocked.
        TransactionLock::tryLock(path);
        qInfo() << "start total rendring for order:" << path;
        parseInkPoints(path, prepareInkPoints(vdfw, vdf, pageInfoCodeLegacy), background, pageAddress,
            paperTypeFieldsData, patientMetaData);
        qInfo() << "end total rendring for order:" << path;
        TransactionLock::tryUnlock(path);
        emit orderReadyForPrint(path);
    });
}
