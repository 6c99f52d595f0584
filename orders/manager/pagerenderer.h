#pragma once

#include "pooltasks.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <atomic>

// Page images for the screen and the printer, rendered on the global thread pool into the
// order manager's data folder. The signals are emitted there, on the pool thread.
class PageRenderer : public QObject
{
    Q_OBJECT

public:
    // dataDir is the order manager's data folder and ends with "/".
    explicit PageRenderer(const QString &dataDir, QObject *parent = nullptr);

    // A page's ink as one point string: the ink of the page's legacy form (when the code
    // names one), the committed ink vdf, then the working ink vdfw.
    QString pageInk(const QString &vdfw, const QString &vdf, const QString &pageInfoCodeLegacy) const;

    // The ink of the open prescription page as the overlay "prescriptionInkLayer.png".
    void renderPrescriptionOverlay(
        const QString &vdfw, const QString &vdf, const QString &pageInfoCodeLegacy, bool isRefresh);
    // Overlay renders started so far no longer belong to the page open now: they are dropped.
    void dropOverlayRenders();
    // Page index of the open admission book as "admissionBook_<index>.png".
    void renderAdmissionPage(
        const QString &pageInfoCodeLegacy, const QString &inkFile, int index, bool isRefresh, bool notify);
    // A whole page over its form into "printQueue/<outFileName>", then orderReadyForPrint.
    void renderForPrint(const QJsonArray &paperTypeFieldsData, const QJsonObject &patientMetaData,
        const QString &pageAddress, const QString &pageInfoCodeLegacy, const QString &background,
        const QString &vdfw, const QString &vdf, const QString &outFileName);

    // Before the data folder is removed: no render writes into it any more. Renders not begun write
    // nothing, and those under way are awaited until deadline; false (logged) when one still runs.
    bool stopWriting(QDeadlineTimer deadline);

    // "<prefix><local time><suffix>.png", the name of a print page.
    static QString printName(const QString &prefix, const QString &suffix);

signals:
    void prescriptionRendered(bool isRefresh);
    void admissionRendered(
        const int &pageIndex, const QString &admissionPageName, const bool &isRefresh, const bool &notify);
    void orderReadyForPrint(QString filePath);

private:
    // True (logged) once writing stopped: what would be written to path is not.
    bool stopped(const QString &path) const;

    QString m_dataDir;
    // The newest overlay render of the open prescription page; older renders are stale.
    std::atomic<quint64> m_overlayGeneration { 0 };
    // Set by stopWriting(): renders write nothing any more.
    std::atomic<bool> m_stopped { false };
    // Renders in flight; the destructor waits for them.
    PoolTasks m_tasks;
};
