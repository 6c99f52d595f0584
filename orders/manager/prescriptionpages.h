#pragma once

#include "pagefilesync.h"
#include "vocabulary.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

class InkCapture;
class OrderSendQueue;
class PageRenderer;

// Prescription pages: opening a page for writing (its files in "prescriptionOrders"),
// saving the pen's ink and sending the page as an order, discarding pages, and sending
// archived orders again. The pen, the renderer and the send queue belong to the order
// manager; this class only calls on them.
class PrescriptionPages : public QObject
{
    Q_OBJECT

public:
    // dataDir is the order manager's data folder and ends with "/".
    PrescriptionPages(const QString &dataDir, InkCapture &pen, PageRenderer &renderer, OrderSendQueue &queue,
        QObject *parent = nullptr);

    QString folder() const;
    // The new pages' files are made through writes, the data folder's (see PageFileSync).
    void useWrites(const FileWrites &writes) { m_syncs.useWrites(writes); }
    // At start nothing is open: finishes what a crash or a power cut left of a save.
    void recoverInterruptedSaves();

    void openBlankPage(const QString &metaData, const QString &paperTypeCode);
    void openSyncedPage(const QString &metaData, const QString &pageInfoCode, QJsonObject patientOrder);
    void openArchivedPage(const QString &pageInfoCodeLegacy, const QString &vdfFile);
    // Forgets the open page's paths, so no pen point or send reaches it; its files stay.
    void closeOpenPage();

    void clearOrder(QString vdfFile, bool currentSessionOnly);
    void discardOpenOrder();
    // fileName is a committed ink file's name inside the prescription orders folder.
    void discardOrder(const QString &fileName);

    // Saves the open page's ink and sends it as an order.
    void sendOpenPage(bool printEnabled, const QJsonArray &paperTypeFieldsData,
        const QJsonObject &patientMetaData, const QString &pageAddress, const QString &pageInfoCodeLegacy,
        const QString &background);
    void createOrder(QString vdfFile, bool printEnabled, bool resend, const QJsonArray &paperTypeFieldsData,
        const QJsonObject &patientMetaData, const QString &pageAddress, const QString &pageInfoCodeLegacy,
        QString background);
    // Every archived order neither open for editing nor in the send queue is sent again.
    void resendArchivedOrders();

    void renderOpenPage(const QString &pageInfoCodeLegacy, bool isRefresh);
    void renderOpenPageForPrint(const QJsonArray &paperTypeFieldsData, const QJsonObject &patientMetaData,
        const QString &pageAddress, const QString &pageInfoCodeLegacy, const QString &background);

    // True while a page other than the one of vdfFile (any of its files) is open for writing.
    bool writingOnOtherPage(const QString &vdfFile) const;

signals:
    void discardTransactionsRelates(QString vdfFile);
    void prescriptionOrderNotSaved(bool nothingToSend);
    void orderResponseHasError(bool hasError);
    void prescriptionOrderArchived(QString vdfFile);
    void switchActivityCheckInterval(bool busy, ActivitySwitcher switcher);
    void removeArchivedPrescriptionOrder(QString patientCode, QString vdfFile);

private:
    // The open page: forgotten before every open, set once an open succeeded.
    void openPage(const QString &base, bool made = true);
    // The working ink file and the page information of a page whose files are there, replaced
    // durably.
    bool makeWorkingFile(const QString &base);
    bool writePageInfo(const QString &base, const QByteArray &pageInfo, const QByteArray &metaData);
    // The new page's folder and three files are made on the pool, then made durable there; the
    // pen keeps the page's ink until then; blank for a new page, false for a server page. False
    // when the page information cannot be sealed.
    bool makeLater(const QString &base, const QByteArray &pageInfo, const QByteArray &metaData, bool blank);
    bool commitWorkingInk();
    // Removes a working ink file, letting go of it first if the pen writes into it; the removal is
    // on the disk when this returns.
    void removeWorkingInk(const QString &path);
    // The same for the files of a page closed without saving (its working ink, and of a page
    // without saved ink its information and send marker too): removed on the pool, closing never
    // waits for the disk; the page's name stays taken until they are gone.
    void removeUnsavedFiles(const QString &base, const QStringList &paths);

    QString m_dataDir;
    InkCapture &m_pen;
    PageRenderer &m_renderer;
    OrderSendQueue &m_queue;
    // The open page's committed ink file; empty while no page is open.
    QString m_vdfFile;
    PageFileSync m_syncs;
    // Counts the pages opened: a making's notice is for the opening it was asked for alone.
    quint64 m_openings = 0;
};
