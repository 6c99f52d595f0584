/*
 * Implements the recording side of FakeTabletAdapter. Signals reach the log through a SignalTap
 * that listens on raw method indices; operations reach it through the header's record and answer
 * templates. Both paths end in appendCall, so m_calls holds one ordered list. Answers set from QML
 * are JS values; callable ones are called with the logged arguments turned back into script
 * values. setModelRows builds model items from role-keyed maps, one builder per model, and reset
 * puts back the construction-time snapshot of properties, models and proxy filters.
 */
#include "faketabletadapter.h"

#include <QJSEngine>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QSet>

// Hears every signal of the stand-in that is not a change signal and hands it to the log, with
// its arguments, in the order of emission. It has no slots of its own: each connection targets
// a method index past the end of QObject's methods, which qt_metacall turns back into the
// signal's index (the way QSignalSpy listens).
class SignalTap : public QObject
{
public:
    // The tap is a child of the adapter, so it is destroyed with it and its connections go too.
    explicit SignalTap(FakeTabletAdapter *adapter)
        : QObject(adapter)
        , m_adapter(adapter)
    {
    }

    void listen(int signalIndex)
    {
        // Each listened signal takes the next slot index past QObject's own methods. If QObject
        // had N methods, the third listen connects to method N + 2, and m_signals[2] keeps that
        // signal's index for the way back.
        const int slot = QObject::staticMetaObject.methodCount() + m_signals.size();
        m_signals.append(signalIndex);
        QMetaObject::connect(m_adapter, signalIndex, this, slot, Qt::DirectConnection);
    }

    int qt_metacall(QMetaObject::Call call, int id, void **arguments) override
    {
        // QObject handles ids below its own method count and returns what remains reduced by that
        // count. That remainder is the position in m_signals.
        id = QObject::qt_metacall(call, id, arguments);
        if (id < 0 || call != QMetaObject::InvokeMetaMethod)
            return id;
        if (id < m_signals.size())
            m_adapter->recordSignal(m_signals.at(id), arguments);
        // Returning -1 tells the meta-object system the call was handled here.
        return -1;
    }

private:
    FakeTabletAdapter *m_adapter;
    QVector<int> m_signals;
};

namespace {

// The facade's own enumerations travel as plain integers in the log.
const QSet<QByteArray> &enumTypeNames()
{
    // Names are matched against the parameter type text that moc records, so they must be spelled
    // as in the signal declarations, such as QTabletEvent::Type with its scope.
    static const QSet<QByteArray> names { QByteArrayLiteral("Priority"), QByteArrayLiteral("APIPROCESS"),
        QByteArrayLiteral("ActivitySwitcher"), QByteArrayLiteral("ReconfigureTarget"),
        QByteArrayLiteral("QTabletEvent::Type"), QByteArrayLiteral("QEvent::Type") };
    return names;
}

QString text(const QVariantMap &row, const char *key)
{
    // A missing key gives an invalid QVariant, which reads as an empty string here, as false in
    // flag and as an empty array in array.
    return row.value(QString::fromLatin1(key)).toString();
}

bool flag(const QVariantMap &row, const char *key)
{
    return row.value(QString::fromLatin1(key)).toBool();
}

QJsonArray array(const QVariantMap &row, const char *key)
{
    return QJsonValue::fromVariant(row.value(QString::fromLatin1(key))).toArray();
}

ResidentModelItem residentFrom(const QVariantMap &r)
{
    // Braced initialisation fills the item's members in declaration order, so the key order in
    // each builder must follow the item type's member order.
    return { text(r, "name"), text(r, "dop"), text(r, "room"), text(r, "hcn"), text(r, "unit"),
        text(r, "code") };
}

PrescriptionModelItem prescriptionFrom(const QVariantMap &r)
{
    // Keys are the role names exactly as written here, pageInfoCOde included; a row using any
    // other spelling leaves that field empty.
    return { text(r, "patientName"), text(r, "patientCode"), text(r, "pageInfoCOde"), text(r, "pageAddress"),
        text(r, "dateTime"), text(r, "unit"), text(r, "metaData"), text(r, "vdfFile"), text(r, "crclData"),
        text(r, "paperTypeCode"), text(r, "paperTypeVersionCode"), text(r, "status"), flag(r, "sync") };
}

AdmissionModelItem admissionFrom(const QVariantMap &r)
{
    return { text(r, "bookId"), text(r, "dateTime"), text(r, "pagesCount"), text(r, "bookNo"),
        text(r, "isDraft"), array(r, "pagesData"), flag(r, "sync") };
}

LUModelItem luFrom(const QVariantMap &r)
{
    return { text(r, "id"), text(r, "code"), text(r, "desc") };
}

ViewerModelItem viewerFrom(const QVariantMap &r)
{
    return { text(r, "patientName"), text(r, "patientCode"), text(r, "pageInfoCOde"), text(r, "pageAddress"),
        text(r, "pageNo"), text(r, "dateTime"), text(r, "unit"), text(r, "metaData"), text(r, "vdfFile"),
        text(r, "crclData"), text(r, "paperTypeCode"), text(r, "paperTypeVersionCode"), text(r, "bookNo"),
        text(r, "bookId"), text(r, "status"), array(r, "admissionItem"), flag(r, "admission"),
        flag(r, "draft"), flag(r, "sync") };
}

template<typename Model, typename Builder> void refill(Model *model, const QVariantList &rows, Builder build)
{
    // Every row is converted before the model is touched, then the old rows go with one clear and
    // the new ones arrive in one appendRows. An empty list leaves the model empty.
    QVector<decltype(build(QVariantMap()))> items;
    for (const QVariant &row : rows)
        items.append(build(row.toMap()));
    model->clear();
    model->appendRows(items);
}

} // namespace

// The viewer proxy uses the prescription proxy type over the viewer model. Every model and proxy
// is a child of the adapter.
FakeTabletAdapter::FakeTabletAdapter(QObject *parent)
    : QObject(parent)
    , m_residentModel(new ResidentModel(this))
    , m_residentsProxyModel(new ResidentSortFilterProxyModel(this))
    , m_binderPrescriptionModel(new PrescriptionModel(this))
    , m_binderPrescriptionProxyModel(new PrescriptionSortFilterProxyModel(this))
    , m_binderAdmissionModel(new AdmissionModel(this))
    , m_binderAdmissionProxyModel(new AdmissionSortFilterProxyModel(this))
    , m_luCodeModel(new LUModel(this))
    , m_luCodeProxyModel(new LUSortFilterProxyModel(this))
    , m_binderViewerModel(new ViewerModel(this))
    , m_binderViewerProxyModel(new PrescriptionSortFilterProxyModel(this))
{
    m_residentsProxyModel->setSourceModel(m_residentModel);
    m_binderPrescriptionProxyModel->setSourceModel(m_binderPrescriptionModel);
    m_binderAdmissionProxyModel->setSourceModel(m_binderAdmissionModel);
    m_luCodeProxyModel->setSourceModel(m_luCodeModel);
    m_binderViewerProxyModel->setSourceModel(m_binderViewerModel);

    const QMetaObject *meta = metaObject();
    // Starts at propertyOffset, so only this class's properties are snapshotted, and QObject's
    // objectName is never restored by reset.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.isWritable())
            m_startValues.insert(property.name(), property.read(this));
    }

    // As in the facade, the LU list's sort follows luDescendSorting.
    connect(this, &FakeTabletAdapter::luDescendSortingChanged, m_luCodeProxyModel,
        &LUSortFilterProxyModel::setSortOrder);
    // As in the facade, a pen press clears the taken-click mark.
    connect(this, &FakeTabletAdapter::epaper_tablet_event, this, &FakeTabletAdapter::preserve_event);
    // Runs after the preserve_event connection. An epaper_tablet_event is therefore logged as
    // preserve_event first and then under its own name.
    watchSignals();
}

FakeTabletAdapter::~FakeTabletAdapter() = default;

void FakeTabletAdapter::watchSignals()
{
    const QMetaObject *meta = metaObject();
    QSet<int> changeSignals;
    // Notify-signal indices are collected first so that watchSignals can leave change signals out
    // of the log.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        if (meta->property(i).hasNotifySignal())
            changeSignals.insert(meta->property(i).notifySignalIndex());
    }
    auto *tap = new SignalTap(this);
    m_signalTap = tap;
    // methodOffset skips QObject's own methods, such as destroyed. Slots are not signals; they log
    // themselves through record or answer.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        // A signal with default arguments has one clone per shorter form; the full form is heard.
        if (method.methodType() == QMetaMethod::Signal && !changeSignals.contains(i)
            && !(method.attributes() & QMetaMethod::Cloned))
            tap->listen(i);
    }
}

void FakeTabletAdapter::recordSignal(int signalIndex, void **arguments)
{
    // arguments[0] is the return-value slot of Qt's metacall argument array, so the parameters
    // start at arguments[1].
    const QMetaMethod method = metaObject()->method(signalIndex);
    QVariantList args;
    for (int i = 0; i < method.parameterCount(); ++i) {
        const QByteArray type = method.parameterTypes().at(i);
        // A listed enum is read from its pointer as an int. Any other type is copied into a
        // QVariant of the parameter's metatype.
        if (enumTypeNames().contains(type))
            args.append(*static_cast<const int *>(arguments[i + 1]));
        else
            args.append(QVariant(method.parameterType(i), arguments[i + 1]));
    }
    appendCall(QString::fromLatin1(method.name()), args);
}

void FakeTabletAdapter::appendCall(const QString &name, const QVariantList &args)
{
    m_calls.append({ name, args });
}

QVariant FakeTabletAdapter::answerValue(const QString &name, const QVariantList &args)
{
    // An unset name gives an undefined QJSValue, which toVariant turns into an invalid QVariant. A
    // plain value is returned without being called.
    QJSValue answer = m_answers.value(name);
    if (answer.isCallable()) {
        QJSEngine *engine = qjsEngine(this);
        QJSValueList jsArgs;
        for (const QVariant &arg : args)
            jsArgs.append(engine ? engine->toScriptValue(arg) : QJSValue(arg.toString()));
        answer = answer.call(jsArgs);
    }
    return answer.toVariant();
}

int FakeTabletAdapter::callCount(const QString &name) const
{
    return int(
        std::count_if(m_calls.cbegin(), m_calls.cend(), [&name](const Call &c) { return c.name == name; }));
}

// Example: with three calls named X, index -1 becomes 2, the latest, and -3 becomes 0, the first.
// Index -4 becomes -1 and gives an empty list.
QVariantList FakeTabletAdapter::callArgs(const QString &name, int index) const
{
    QList<const Call *> matching;
    for (const Call &call : m_calls) {
        if (call.name == name)
            matching.append(&call);
    }
    if (index < 0)
        index += matching.size();
    if (index < 0 || index >= matching.size())
        return {};
    return matching.at(index)->args;
}

QStringList FakeTabletAdapter::callNames() const
{
    QStringList names;
    for (const Call &call : m_calls)
        names.append(call.name);
    return names;
}

void FakeTabletAdapter::clearCalls()
{
    m_calls.clear();
}

void FakeTabletAdapter::setAnswer(const QString &name, const QJSValue &answer)
{
    m_answers.insert(name, answer);
}

void FakeTabletAdapter::reset()
{
    // Through setProperty, MEMBER properties emit their change signal only when the restored value
    // differs. A restored luDescendSorting reaches the LU proxy only through that signal, which is
    // why the proxy's sort order is set directly below.
    for (auto it = m_startValues.cbegin(); it != m_startValues.cend(); ++it)
        setProperty(it.key().constData(), it.value());
    m_residentModel->clear();
    m_binderPrescriptionModel->clear();
    m_binderAdmissionModel->clear();
    m_luCodeModel->clear();
    // An empty pattern lets every LU row through again.
    m_luCodeProxyModel->setFilterRegExp(QRegExp());
    m_luCodeProxyModel->setSortOrder(false);
    m_binderViewerModel->clear();
    // Both unit proxies receive the unit text restored just above, and then their search filters
    // are cleared.
    m_residentsProxyModel->setFilterUnit(m_filteredResidentUnit);
    filter(m_residentsProxyModel, QString());
    m_binderViewerProxyModel->setFilterUnit(m_filteredBinderUnit);
    m_binderViewerProxyModel->showDesyncedOnly(false);
    m_binderViewerProxyModel->setFilteredOrders(QString());
    filter(m_binderViewerProxyModel, QString());
    m_answers.clear();
    // The pen mark goes back to taken, as at construction.
    m_penClickTaken = true;
    // The log is cleared last, so nothing recorded while restoring survives the reset.
    m_calls.clear();
}

bool FakeTabletAdapter::setModelRows(const QString &model, const QVariantList &rows)
{
    // Only the five source models are accepted by name. A proxy name or an unknown name returns
    // false and changes nothing.
    if (model == QLatin1String("residentModel"))
        refill(m_residentModel, rows, residentFrom);
    else if (model == QLatin1String("binderPrescriptionModel"))
        refill(m_binderPrescriptionModel, rows, prescriptionFrom);
    else if (model == QLatin1String("binderAdmissionModel"))
        refill(m_binderAdmissionModel, rows, admissionFrom);
    else if (model == QLatin1String("luCodeModel"))
        refill(m_luCodeModel, rows, luFrom);
    else if (model == QLatin1String("binderViewerModel"))
        refill(m_binderViewerModel, rows, viewerFrom);
    else
        return false;
    return true;
}

void FakeTabletAdapter::preserve_event(QPoint point, QTabletEvent::Type eventType)
{
    record(__func__, point, eventType);
    // Only a TabletPress clears the mark; moves and releases leave it as it was.
    if (eventType == QEvent::TabletPress)
        m_penClickTaken = false;
}

bool FakeTabletAdapter::click_inherited()
{
    record(__func__);
    // Example: after a press, the first call returns false and sets the mark, so a second call
    // returns true until the next press.
    const bool taken = m_penClickTaken;
    m_penClickTaken = true;
    return taken;
}
