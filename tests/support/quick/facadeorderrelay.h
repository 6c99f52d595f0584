#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantList>

class FakeTabletAdapter;
class TransactionManager;

// Puts a real order manager behind the stand-in facade of the page tests: the connections the
// facade makes to the order manager for the editors (pages opened, pen events, save and send,
// discard, render, admission navigation and sending, and back the outcomes, renders and
// not-saved answers), and what the facade's own operations do on the way (a new page's
// resident data, the paper fields of a sent page, the papers of the admission pages, the pen
// press that starts the writing).
class FacadeOrderRelay : public QObject
{
    Q_OBJECT

public:
    FacadeOrderRelay(FakeTabletAdapter *facade, TransactionManager *orders, QObject *parent = nullptr);
    ~FacadeOrderRelay() override;

    // What the facade holds for a new prescription page and for admission pages.
    QString paperTypeCode = QStringLiteral("PT1");
    QString admissionVersion1 = QStringLiteral("AV1");
    QString admissionVersion2 = QStringLiteral("AV2");
    QString admissionType1 = QStringLiteral("AT1");
    QString admissionType2 = QStringLiteral("AT2");

private:
    void onFacadeCall(const QString &name, const QVariantList &args);

    FakeTabletAdapter *m_facade;
    TransactionManager *m_orders;
};
