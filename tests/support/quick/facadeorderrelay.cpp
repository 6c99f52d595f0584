/*
 * Connects a FakeTabletAdapter to a real TransactionManager so that page tests drive real order
 * handling. The facade's signals feed the order manager's slots, and the order manager's outcomes
 * come back as facade signals or as property writes. A call hook on the facade routes four facade
 * operations, by name, to onFacadeCall. There each one becomes the signal the order manager
 * listens for, filled from the relay's paper codes and the facade's properties. The hook's lambda
 * captures this, so the destructor removes it before the relay goes.
 */
#include "facadeorderrelay.h"

#include "faketabletadapter.h"
#include "transactionmanager.h"

#include <QJsonDocument>

FacadeOrderRelay::FacadeOrderRelay(FakeTabletAdapter *facade, TransactionManager *orders, QObject *parent)
    : QObject(parent)
    , m_facade(facade)
    , m_orders(orders)
{
    using F = FakeTabletAdapter;
    using TM = TransactionManager;
    // The facade to the order manager.
    connect(facade, &F::syncPrescriptionViewed, orders, &TM::onSyncPrescriptionViewed);
    connect(facade, &F::unsyncPrescriptionViewed, orders, &TM::onUnsyncPrescriptionViewed);
    connect(facade, &F::blankPrescriptionViewed, orders, &TM::onBlankPrescriptionViewed);
    connect(facade, &F::imageAreaClicked, orders, &TM::imageAreaClicked);
    connect(facade, &F::sendPrescriptionOrder, orders, &TM::onSendPrescriptionOrder);
    connect(facade, &F::onAdmissionBookNavigate, orders, &TM::admissionBookNavigate);
    connect(facade, &F::discardCurrectPrescriptionOrder, orders, &TM::discardCurrectPrescriptionOrder);
    // The order manager's discardAdmissionOrder is overloaded, so qOverload picks the form taking
    // a bool to match the facade signal.
    connect(facade, &F::discardAdmissionOrder, orders, qOverload<bool>(&TM::discardAdmissionOrder));
    connect(facade, &F::sendAdmissionBook, orders, &TM::sendAdmissionBook);
    connect(facade, &F::keepCurrentInkPage, orders, &TM::keepCurrentInkPage);
    connect(facade, &F::renderCurrentPrescriptionPage, orders, &TM::renderCurrentPrescriptionPage);
    connect(facade, &F::epaper_tablet_event, orders, &TM::epaper_tablet_event);
    // A pen press on the open page starts the writing, as the facade's pen watch does.
    connect(facade, &F::epaper_tablet_event, this, [facade](QPoint, QTabletEvent::Type type) {
        // This handler is connected after the order manager's own handler for the same signal, so
        // the order manager sees the press before writingStarted turns true. The lambda's context
        // is this relay, so the handler goes when the relay is destroyed.
        if (type == QEvent::TabletPress)
            facade->setProperty("writingStarted", true);
    });

    // The order manager to the facade and on to the pages.
    connect(orders, &TM::orderResponseHasError, facade, &F::showNoInternetNotification);
    connect(orders, &TM::admissionOrderResponseHasError, facade, &F::showAdmissionNoInternetNotification);
    connect(orders, &TM::prescriptionOrderNotSaved, facade, &F::prescriptionOrderNotSaved);
    connect(orders, &TM::admissionOrderNotSaved, facade, &F::admissionOrderNotSaved);
    connect(orders, &TM::prescriptionRendered, facade, &F::prescriptionRendered);
    // Any discard clears writingStarted, whatever file it names, so the next pen press starts the
    // writing again.
    connect(orders, &TM::discardTransactionsRelates, facade,
        [facade](QString) { facade->setProperty("writingStarted", false); });
    connect(orders, &TM::admissionRendered, facade,
        [facade](const int &index, const QString &name, const bool &isRefresh, const bool &notify) {
            // Example: the book is ["a", ""] and index 1 arrives with name "b". The book becomes
            // ["a", "b"] and the loading indicator stops. With notify set and isRefresh false,
            // admissionBookRendered(1) follows. An index outside the book changes nothing and
            // emits nothing.
            QStringList book = facade->admissionBook();
            if (index < 0 || index >= book.size())
                return;
            book[index] = name;
            facade->setProperty("admissionBook", book);
            emit facade->stopLoadingIndicator();
            if (!notify)
                return;
            if (isRefresh)
                emit facade->admissionBookRefreshed();
            else
                emit facade->admissionBookRendered(index);
        });

    // From here on the facade hands the name and arguments of its operations to onFacadeCall.
    facade->setCallHook([this](const QString &name, const QVariantList &args) { onFacadeCall(name, args); });
}

FacadeOrderRelay::~FacadeOrderRelay()
{
    // Clears the hook, whose lambda holds this relay's pointer.
    m_facade->setCallHook(nullptr);
}

void FacadeOrderRelay::onFacadeCall(const QString &name, const QVariantList &args)
{
    // Each branch reads only the argument count it checks, so a call with any other count is
    // ignored. A new page, blank or unsynced, first clears writingStarted.
    if (name == QLatin1String("onBlankPrescriptionViewed")) {
        m_facade->setProperty("writingStarted", false);
        // patientMetaData is sent as compact JSON text, together with the relay's paperTypeCode.
        emit m_facade->blankPrescriptionViewed(
            QString::fromUtf8(QJsonDocument(m_facade->patientMetaData()).toJson(QJsonDocument::Compact)),
            paperTypeCode);
    } else if (name == QLatin1String("onUnsyncPrescriptionViewed") && args.size() == 2) {
        m_facade->setProperty("writingStarted", false);
        emit m_facade->unsyncPrescriptionViewed(args.at(0).toString(), args.at(1).toString());
    } else if (name == QLatin1String("toSendPrescriptionOrder") && args.size() == 5) {
        // The second argument, the paper type version code, selects the field array inside the
        // paperFieldsData object. An unknown code yields an empty array.
        const QJsonArray fields
            = m_facade->property("paperFieldsData").toJsonObject().value(args.at(1).toString()).toArray();
        emit m_facade->sendPrescriptionOrder(args.at(0).toBool(), fields, m_facade->patientMetaData(),
            args.at(2).toString(), args.at(3).toString(), args.at(4).toString());
    } else if (name == QLatin1String("admissionBookNavigate") && args.size() == 3) {
        // Example: admissionBookNavigate(2, 0, false) emits AV1, AT1, 2, 0, false with the default
        // codes. Any other new page index sends AV2 and AT2.
        const bool first = args.at(1).toInt() == 0;
        emit m_facade->onAdmissionBookNavigate(first ? admissionVersion1 : admissionVersion2,
            first ? admissionType1 : admissionType2, args.at(0).toInt(), args.at(1).toInt(),
            args.at(2).toBool());
    }
}
