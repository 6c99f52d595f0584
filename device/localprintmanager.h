#pragma once

#include "vocabulary.h"

#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>

class QFile;
class QHttpMultiPart;
class QNetworkReply;

// One page queued for the local print service.
struct PrintItem
{
    Priority priority = High; // recorded only; the queue is first in first out
    QString filePath; // page image, or the built-in test page
    QString printerIp;
    QString printerPort;
    int retries = 0; // failed attempts so far
};

// The client of the facility's local print service: posts the page images of the print
// queue folder one at a time as multipart requests to "/api/print/document", retries a
// failed page twice in a 10 s cycle, deletes a page once the service confirms it.
//
// Pages are queued only while Wi-Fi is switched on and connected and printing is on; a
// queued or in-flight page carries a ".lock" marker beside it.
class LocalPrintManager : public QObject
{
    Q_OBJECT

public:
    LocalPrintManager(QString dataDir, QObject *parent = nullptr);
    ~LocalPrintManager() override;

    static QString testPagePath() { return QStringLiteral(":/Resources/images/testPage.png"); }

    // Length of the retry cycle (10 s in the application; tests shorten it).
    void setRetryCycle(int ms) { m_retryCycleMs = ms; }

signals:
    void finished();
    void failed(QString msg);
    void error(QString msg);
    void printPageSuccess(bool success, QString filePath);
    void startProcessingSignal();

public slots:
    void printFile(const QString &filePath);
    void printTestFile(const QString &ip, const QString &port);
    void removePrinterPage(QString filePath, bool removeAll);
    void resumeArchivedPrintPages(const bool &connected);
    void enableWifi(const bool &enabled);
    void onPrinterEnabled(bool enabled);
    void applyTimeoutOnCalls(const bool &shortTimeouts);
    void clearPrinterQueue();

private slots:
    void startNextProcess();
    void processFinished();
    void retryFailedPrint();

private:
    void addProcess(const Priority &priority, const QString &filePath, const QString &ip, const QString &port,
        const int &retries);
    bool gatesOpen() const { return m_wifiEnabled && m_wifiConnected && m_printerEnabled; }
    void logClosedGates() const;
    QString printQueueFolder() const;
    void releaseRequest();
    // An in-process restart replaces the application object: the page in flight goes back to
    // the head of the queue, and the network manager and the retry timer are set up again.
    void suspendForRestart();
    void resumeAfterRestart();

    QString dataDir;
    // Belongs to one application object: recreated for each pass of an in-process restart.
    QNetworkAccessManager *networkManager = nullptr;
    QList<PrintItem> printQueue;
    QList<PrintItem> failedPrintQueue;
    QNetworkReply *currentPrintProcessReply = nullptr;
    PrintItem currentProcessItem;
    QMap<QString, QFile *> openPrintFiles;
    QMap<QString, QHttpMultiPart *> openPrintBodies;
    bool m_shortTimeouts = false;
    bool m_wifiEnabled = true;
    bool m_wifiConnected = false;
    bool m_printerEnabled = true;
    QTimer retryTimer;
    bool m_suspended = false;
    bool m_retryWasArmed = false;
    int m_retryCycleMs = 10000;
};
