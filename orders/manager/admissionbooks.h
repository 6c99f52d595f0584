#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

class InkCapture;
class OrderSendQueue;
class PageRenderer;

// The admission book open in the editor: its cover and pages, the working ink files of its
// pages in "admissionOrders", moving from page to page, rebuilding a book written before,
// saving it into its book file, and discarding books. The pen, the renderer and the send
// queue belong to the order manager; this class only calls on them.
class AdmissionBooks : public QObject
{
    Q_OBJECT

public:
    // dataDir is the order manager's data folder and ends with "/".
    AdmissionBooks(const QString &dataDir, InkCapture &pen, PageRenderer &renderer,
        const OrderSendQueue &queue, QObject *parent = nullptr);

    // At start nothing is open: finishes what a crash or a power cut left of a save.
    void recoverInterruptedSaves();

    QJsonObject cover() const { return m_bookCover; }
    QJsonArray pages() const { return m_bookPages; }
    // True when workingInk is the pen's file or a working ink file of the open book.
    bool isPageOfOpenBook(const QString &workingInk) const;

    void navigate(const QString &paperTypeVersionCode, const QString &paperTypeCode, int currentPageIndex,
        int newPageIndex, bool forceNotify);
    void addLegacyPages(const QString &defaultPaperTypeVersionCode1,
        const QString &defaultPaperTypeVersionCode2, const QString &defaultPaperTypeCode1,
        const QString &defaultPaperTypeCode2, const QString &bookId, const QJsonArray &pagesArray);
    void keepInkPage(int currentPageIndex);
    void renderBookForPrint();

    // Writes the open book, with the pages of its stored copy, into its book file; false
    // (and admissionOrderNotSaved) when the file cannot be written: the book stays open.
    bool saveOpenBook(const QString &draft, bool forceSend);
    // The open book was handed on for sending: nothing is open any more.
    void closeBook();

    void discardOpenBook(bool admissionInSync);
    // A sent book's pages: their working ink goes unless their page is open now, and their
    // committed ink too when the whole book was accepted.
    void discardSentPages(const QJsonArray &pages, bool discardOnSuccess);
    void forgetCover();

signals:
    void discardTransactionsRelates(QString vdfFile);
    void admissionOrderNotSaved(bool nothingToSend);

private:
    QString uniquePageBase(const QString &versionCode, const QString &paperTypeCode, int index) const;
    bool inkInTransfer(const QString &path) const;

    QString m_dataDir;
    InkCapture &m_pen;
    PageRenderer &m_renderer;
    const OrderSendQueue &m_queue;
    QJsonObject m_bookCover;
    QJsonArray m_bookPages;
};
