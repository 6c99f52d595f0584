#include "pagerenderer.h"

#include "datafiles.h"
#include "filemanager.h"
#include "inkpoints.h"
#include "inkrenderer.h"
#include "orderfiles.h"
#include "vocabulary.h"

#include <QDateTime>
#include <QFile>
#include <QMutexLocker>
#include <QtDebug>

#include <cstdio>

PageRenderer::PageRenderer(const QString &dataDir, QObject *parent)
    : QObject(parent)
    , m_dataDir(dataDir)
{
}

QString PageRenderer::printName(const QString &prefix, const QString &suffix)
{
    return prefix + QDateTime::currentDateTime().toString(FILE_DATE_TIME_DETAILED_FORMAT) + suffix
        + QStringLiteral(".png");
}

QString PageRenderer::pageInk(
    const QString &vdfw, const QString &vdf, const QString &pageInfoCodeLegacy) const
{
    QString ink = InkPoints::join(
        FileManager::readFile(vdf, false, false), FileManager::readFile(vdfw, false, false));
    if (!pageInfoCodeLegacy.isEmpty() && OrderFiles::isSafeNamePart(pageInfoCodeLegacy)) {
        const QString legacyFile = m_dataDir + DataFiles::orderPage(pageInfoCodeLegacy);
        ink = InkPoints::join(FileManager::readInkPointsFromFile(legacyFile, true), ink);
    }
    return ink;
}

bool PageRenderer::stopWriting(QDeadlineTimer deadline)
{
    m_stopped.store(true);
    if (m_tasks.waitForAll(deadline))
        return true;
    qWarning() << "PageRenderer: a page render still runs as the data folder is to be removed; what it "
                  "writes may land after the removal";
    return false;
}

bool PageRenderer::stopped(const QString &path) const
{
    if (!m_stopped.load())
        return false;
    qInfo() << "The data folder takes no more writes, the page is not rendered:" << path;
    return true;
}

void PageRenderer::dropOverlayRenders()
{
    m_overlayGeneration.fetch_add(1);
}

void PageRenderer::renderPrescriptionOverlay(
    const QString &vdfw, const QString &vdf, const QString &pageInfoCodeLegacy, bool isRefresh)
{
    // Each render of the overlay is numbered; opening another page moves the number on
    // too. A render that is no longer the newest when it is done is dropped, so a slow
    // render never lays another page's ink over the form that is open now.
    const quint64 generation = m_overlayGeneration.fetch_add(1) + 1;
    m_tasks.run([this, pageInfoCodeLegacy, isRefresh, vdfw, vdf, generation]() {
        const QString path = m_dataDir + DataFiles::inkLayer;
        if (stopped(path))
            return;
        qInfo() << "start rendring page on seperate thread:" << path;
        const QString temp = path + QStringLiteral(".%1").arg(generation) + OrderFiles::tempSuffix();
        const bool written = parseInkPoints(
            temp, pageInk(vdfw, vdf, pageInfoCodeLegacy), QString(), QString(), QJsonArray(), QJsonObject());
        {
            QMutexLocker locker(&renderOutputLock(path));
            if (m_overlayGeneration.load() != generation || m_stopped.load()) {
                QFile::remove(temp);
                qInfo() << "dropping a stale render of the prescription page";
                return;
            }
            if (!placeRender(written, temp, path)) {
                // The overlay left in the folder is another page's ink, or older ink of this one: it
                // goes where it can. A refresh is not announced, so the editor keeps the ink on its
                // screen as it was written; a page being opened still opens.
                const bool gone = !QFile::exists(path) || QFile::remove(path);
                qWarning().noquote() << "The ink of the prescription page can not be written to" << path
                                     << "(is the disk full or read-only?);"
                                     << (gone ? "the earlier overlay was removed"
                                              : "the earlier overlay stays");
                if (isRefresh)
                    return;
            }
        }
        qInfo() << "end rendring page:" << path;
        emit prescriptionRendered(isRefresh);
    });
}

void PageRenderer::renderAdmissionPage(
    const QString &pageInfoCodeLegacy, const QString &inkFile, int index, bool isRefresh, bool notify)
{
    m_tasks.run([this, pageInfoCodeLegacy, inkFile, index, isRefresh, notify]() {
        const QString name = QLatin1Char('/') + DataFiles::admissionBookImage(index);
        const QString committed = OrderFiles::basePath(inkFile) + QStringLiteral(".sbin");
        qInfo() << "start rendring page:" << name << "pageInfoCodeLegacy:" << pageInfoCodeLegacy
                << "vdfw file:" << inkFile << "vdf file:" << committed;
        // The editor may load the image at any time: it is written beside it and takes its
        // place in one step, so a reader finds the earlier image or the new one, whole.
        const QString path = m_dataDir + DataFiles::admissionBookImage(index);
        if (stopped(path))
            return;
        if (renderOverlayInPlace(path, pageInk(inkFile, committed, pageInfoCodeLegacy))) {
            emit admissionRendered(index, name, isRefresh, notify);
            return;
        }
        // The image of that name may hold another book's ink: the page is shown without an image.
        qWarning() << "The ink of the admission page can not be written to" << path
                   << "(is the disk full or read-only?): the page is shown without it";
        emit admissionRendered(index, QString(), isRefresh, notify);
    });
}

void PageRenderer::renderForPrint(const QJsonArray &paperTypeFieldsData, const QJsonObject &patientMetaData,
    const QString &pageAddress, const QString &pageInfoCodeLegacy, const QString &background,
    const QString &vdfw, const QString &vdf, const QString &outFileName)
{
    if (!OrderFiles::isSafeNamePart(outFileName)) {
        qWarning() << "a print page name cannot be used as a file name";
        return;
    }
    if (stopped(outFileName))
        return;
    makePrivateDirectory(m_dataDir + DataFiles::printQueueFolder);
    m_tasks.run([=]() {
        const QString path = m_dataDir + DataFiles::printQueueFolder + QLatin1Char('/') + outFileName;
        if (stopped(path))
            return;
        TransactionLock::tryLock(path);
        qInfo() << "start total rendring for order:" << path;
        parseInkPoints(path, pageInk(vdfw, vdf, pageInfoCodeLegacy), background, pageAddress,
            paperTypeFieldsData, patientMetaData);
        qInfo() << "end total rendring for order:" << path;
        TransactionLock::tryUnlock(path);
        emit orderReadyForPrint(path);
    });
}
