/*
 * Tests the resident, prescription, admission, lu and viewer list models, both through the generic
 * QAbstractItemModel interface and through their own row methods. makeModel fills a model with one
 * row per key and puts the key in the field that column 0 shows, so column0 can read back the row
 * order after each change. SignalLog is attached only after a model has its starting rows, and
 * records the notifications of one operation in order. Those are compared with the insertion,
 * removal and layoutOnly sequences. Data-driven slots cover shape and roles, reads out of range,
 * removeRows bounds, keyed removal, updateModel resizing with its debug message, Qt's model
 * tester, and a queued appendRows from a worker thread.
 */
#include "admissionmodel.h"
#include "logcapture.h"
#include "lumodel.h"
#include "prescriptionmodel.h"
#include "residentmodel.h"
#include "viewermodel.h"

#include <QAbstractItemModelTester>
#include <QJsonObject>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// Records every notification of a model as one line, in order.
class SignalLog : public QObject
{
public:
    // Each lambda is connected with this as its context object, so the connections end when the
    // log is destroyed. Row signals are logged with their first and last row; layout, reset and
    // dataChanged are logged by name only. A log built before the starting rows are appended would
    // also record their insertion, which is why every test builds it after setup.
    explicit SignalLog(QAbstractItemModel *model)
    {
        connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this,
            [this] { lines << QStringLiteral("layoutAboutToBeChanged"); });
        connect(model, &QAbstractItemModel::layoutChanged, this,
            [this] { lines << QStringLiteral("layoutChanged"); });
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first, int last) { add("rowsAboutToBeInserted", first, last); });
        connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { add("rowsInserted", first, last); });
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { add("rowsAboutToBeRemoved", first, last); });
        connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { add("rowsRemoved", first, last); });
        connect(
            model, &QAbstractItemModel::modelReset, this, [this] { lines << QStringLiteral("modelReset"); });
        connect(model, &QAbstractItemModel::dataChanged, this,
            [this] { lines << QStringLiteral("dataChanged"); });
    }

    // Compared as a whole against an expected list, so any extra, missing or reordered
    // notification fails the test.
    QStringList lines;

private:
    // Formats one row notification; for example add("rowsInserted", 3, 4) gives "rowsInserted
    // 3-4".
    void add(const char *name, int first, int last)
    {
        lines << QStringLiteral("%1 %2-%3").arg(QLatin1String(name)).arg(first).arg(last);
    }
};

// A row change: the exact rows first, then the layout pair that makes proxies and views start over.
const QStringList insertion(int first, int last)
{
    // insertion(3, 3) gives four lines: "rowsAboutToBeInserted 3-3", "rowsInserted 3-3", then
    // layoutAboutToBeChanged and layoutChanged.
    return { QStringLiteral("rowsAboutToBeInserted %1-%2").arg(first).arg(last),
        QStringLiteral("rowsInserted %1-%2").arg(first).arg(last), QStringLiteral("layoutAboutToBeChanged"),
        QStringLiteral("layoutChanged") };
}

// Same shape as insertion for removed rows; clearing three rows is expected to give removal(0, 2).
const QStringList removal(int first, int last)
{
    return { QStringLiteral("rowsAboutToBeRemoved %1-%2").arg(first).arg(last),
        QStringLiteral("rowsRemoved %1-%2").arg(first).arg(last), QStringLiteral("layoutAboutToBeChanged"),
        QStringLiteral("layoutChanged") };
}

// The sequence for a change that inserts and removes nothing but is still reported, such as an
// empty appendRows or updateModel with a list of the same length.
const QStringList layoutOnly { QStringLiteral("layoutAboutToBeChanged"), QStringLiteral("layoutChanged") };

// Default-constructs the item and sets only the field named by the pointer-to-member, so every
// other field keeps its default; keyed(&ResidentModelItem::name, "a") is a resident named "a".
template<class Item> Item keyed(QString Item::*first, const QString &key)
{
    Item item;
    item.*first = key;
    return item;
}

// One item per key, in the order of the keys.
template<class Item> QVector<Item> keyedRows(QString Item::*first, const QStringList &keys)
{
    QVector<Item> rows;
    for (const QString &key : keys)
        rows << keyed(first, key);
    return rows;
}

// All rows go in through a single appendRows call, and an empty key list gives an empty model. The
// model is returned as the base class so callers use only the generic interface.
template<class Model, class Item>
std::unique_ptr<QAbstractItemModel> filled(QString Item::*first, const QStringList &keys)
{
    auto model = std::make_unique<Model>();
    model->appendRows(keyedRows(first, keys));
    return model;
}

// One model of the kind with one row per key; the key is the row's first field (column 0).
std::unique_ptr<QAbstractItemModel> makeModel(const QString &kind, const QStringList &keys = {})
{
    // The field chosen for each kind is the one columnsAndRoles expects at column 0. Any kind
    // string that matches none of the four comparisons, "viewer" included, produces a ViewerModel.
    if (kind == QLatin1String("resident"))
        return filled<ResidentModel>(&ResidentModelItem::name, keys);
    if (kind == QLatin1String("prescription"))
        return filled<PrescriptionModel>(&PrescriptionModelItem::patientName, keys);
    if (kind == QLatin1String("admission"))
        return filled<AdmissionModel>(&AdmissionModelItem::bookId, keys);
    if (kind == QLatin1String("lu"))
        return filled<LUModel>(&LUModelItem::id, keys);
    return filled<ViewerModel>(&ViewerModelItem::patientName, keys);
}

// The order of the five kinds fixes the loop order in removeRows and the data rows of modelTester.
const QStringList allKinds { QStringLiteral("resident"), QStringLiteral("prescription"),
    QStringLiteral("admission"), QStringLiteral("lu"), QStringLiteral("viewer") };

// Reads the display data of column 0 for each top-level row as text; an empty model gives an empty
// list.
QStringList column0(const QAbstractItemModel &model)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, 0).data().toString();
    return texts;
}

// residents("old", 3) gives old0, old1, old2. Different prefixes let updateModel check that every
// row was replaced, not only the rows past the old length.
QVector<ResidentModelItem> residents(const QString &prefix, int count)
{
    QVector<ResidentModelItem> rows;
    for (int i = 0; i < count; ++i)
        rows << keyed(&ResidentModelItem::name, prefix + QString::number(i));
    return rows;
}

// Gives a test access to indexes the model itself would never hand out.
class ViewerProbe : public ViewerModel
{
public:
    using ViewerModel::createIndex;
};

// A one-element JSON array, used both as a field value in the sample records and as the expected
// value, so the comparison relies on QVariant equality of QJsonArray.
const QJsonArray pages { QJsonObject {
    { QStringLiteral("page_no"), 3 }, { QStringLiteral("page_info_code"), QStringLiteral("PIC-3") } } };

} // namespace

// QtTest runs each private slot as a test function and feeds it the rows of the slot with the same
// name plus _data. The static helpers are not slots, so they run only when a test calls them.
class TestModels : public QObject
{
    Q_OBJECT

private:
    // One model of the kind holding one record whose every field has a value of its own.
    static std::unique_ptr<QAbstractItemModel> sampleModel(const QString &kind)
    {
        // Each field gets a value no other field has, so a column or role mapped to the wrong
        // field shows as a mismatch in columnsAndRoles. The brace lists follow the item's field
        // order, and columnsAndRoles_data repeats these same literals column by column.
        if (kind == QLatin1String("resident")) {
            auto model = std::make_unique<ResidentModel>();
            model->appendRow(
                { QStringLiteral("Ann Smith"), QStringLiteral("1940-02-03"), QStringLiteral("112"),
                    QStringLiteral("HCN 555"), QStringLiteral("Unit 1"), QStringLiteral("P-0042") });
            return model;
        }
        if (kind == QLatin1String("prescription")) {
            auto model = std::make_unique<PrescriptionModel>();
            model->appendRow({ QStringLiteral("Ann Smith"), QStringLiteral("P-0042"), QStringLiteral("PIC-7"),
                QStringLiteral("12-3"), QStringLiteral("2024-01-02 10:00"), QStringLiteral("Unit 1"),
                QStringLiteral("{\"unit_name\":\"Unit 1\"}"), QStringLiteral("/data/x.sbin"),
                QStringLiteral("45 (2024-01-01)"), QStringLiteral("PT1"), QStringLiteral("PTV1"),
                QStringLiteral("A"), true });
            return model;
        }
        if (kind == QLatin1String("admission")) {
            auto model = std::make_unique<AdmissionModel>();
            // pagesCount is the text "07" with its leading zero, and isDraft is the text "1";
            // columnsAndRoles expects both back as strings, unchanged.
            model->appendRow({ QStringLiteral("B-9"), QStringLiteral("2024-01-02"), QStringLiteral("07"),
                QStringLiteral("12"), QStringLiteral("1"), pages, true });
            return model;
        }
        if (kind == QLatin1String("lu")) {
            auto model = std::make_unique<LUModel>();
            model->appendRow(
                { QStringLiteral("3"), QStringLiteral("LU104"), QStringLiteral("Chronic pain") });
            return model;
        }
        auto model = std::make_unique<ViewerModel>();
        // Nineteen values: fifteen strings (the first empty), the pages array, then true for
        // admission, draft and sync, which are columns 16 to 18.
        model->appendRow({ QStringLiteral(""), QStringLiteral("P-0042"), QStringLiteral("PIC-3"),
            QStringLiteral("5-3"), QStringLiteral("3"), QStringLiteral("2024-01-03"),
            QStringLiteral("Unit 2"), QStringLiteral("{\"a\":1}"), QStringLiteral("/data/b.ajbin"),
            QStringLiteral("N/A"), QStringLiteral("PT2"), QStringLiteral("PTV2"), QStringLiteral("12"),
            QStringLiteral("B-9"), QStringLiteral("D"), pages, true, true, true });
        return model;
    }

    // Appends, removes and clears as the callers do; leaves the rows x, y.
    template<class Model, class Item> static void exerciseRows(Model &model, QString Item::*label)
    {
        // On an empty model removeRows must refuse, before any row exists.
        QVERIFY(!model.removeRows(0, 1));
        model.appendRow(keyed(label, QStringLiteral("a")));
        model.appendRows(keyedRows(label,
            { QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e"),
                QStringLiteral("f") }));
        // An empty append must leave the five rows a to f as they are.
        model.appendRows({});
        // Removes c at index 2, leaving a, b, d, e, f.
        model.removeRows(2, 1);
        // Row 9 is past the end of five rows, so under the clamping rule of removeRows_data it
        // removes the last row, f.
        model.removeRows(9, 1);
        // A zero count changes nothing.
        model.removeRows(0, 0);
        QCOMPARE(column0(model),
            (QStringList {
                QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("e") }));
        // The count runs past the end and stops at the last row, so everything after a goes.
        model.removeRows(1, 9);
        QCOMPARE(column0(model), (QStringList { QStringLiteral("a") }));
        // clear must be reachable through the meta-object, as callers invoke it by name.
        QVERIFY(QMetaObject::invokeMethod(&model, "clear"));
        // Clearing an already empty model must also be accepted; signalSequence expects it to emit
        // nothing.
        model.clear();
        model.appendRows(keyedRows(label, { QStringLiteral("x"), QStringLiteral("y") }));
        QCOMPARE(column0(model), (QStringList { QStringLiteral("x"), QStringLiteral("y") }));
    }

    // exerciseRows, then rows put on top and taken away again by their key.
    template<class Model, class Item>
    static void exerciseKeyedRows(
        Model &model, QString Item::*label, QString Item::*key, void (Model::*removeByKey)(const QString &))
    {
        // Starts from the rows x, y that exerciseRows leaves behind.
        exerciseRows(model, label);
        Item top = keyed(label, QStringLiteral("top"));
        top.*key = QStringLiteral("K");
        // Two identical rows with key K go on top, giving top, top, x, y. The first removal by K
        // must take only the first match, and "none" must match nothing.
        model.prependRow(top);
        model.prependRow(top);
        (model.*removeByKey)(QStringLiteral("K"));
        (model.*removeByKey)(QStringLiteral("none"));
        QCOMPARE(column0(model),
            (QStringList { QStringLiteral("top"), QStringLiteral("x"), QStringLiteral("y") }));
        (model.*removeByKey)(QStringLiteral("K"));
        QCOMPARE(column0(model), (QStringList { QStringLiteral("x"), QStringLiteral("y") }));
    }

private slots:
    // The expected column count for each kind.
    void shape_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("columns");
        QTest::newRow("resident") << "resident" << 6;
        QTest::newRow("prescription") << "prescription" << 13;
        QTest::newRow("admission") << "admission" << 7;
        QTest::newRow("lu") << "lu" << 3;
        QTest::newRow("viewer") << "viewer" << 19;
    }

    // Besides the counts, this checks that the model is flat and that index() refuses a column
    // equal to columnCount.
    void shape()
    {
        QFETCH(QString, kind);
        QFETCH(int, columns);
        const auto model = sampleModel(kind);
        QCOMPARE(model->columnCount(), columns);
        QCOMPARE(model->rowCount(), 1);
        const QHash<int, QByteArray> roles = model->roleNames();
        // One role per column plus display. For lu, with 3 columns, that is UserRole+1 to
        // UserRole+3 and DisplayRole, 4 entries.
        QCOMPARE(roles.size(), columns + 1);
        QCOMPARE(roles.value(Qt::DisplayRole), QByteArray("display"));
        // Field roles start one above Qt::UserRole and end at UserRole + columns, so both UserRole
        // itself and the role one past the last field must be absent.
        QVERIFY(!roles.contains(Qt::UserRole));
        QVERIFY(!roles.contains(Qt::UserRole + columns + 1));
        // A flat list: items have no rows or columns below them.
        const QModelIndex item = model->index(0, 0);
        QCOMPARE(model->rowCount(item), 0);
        QCOMPARE(model->columnCount(item), 0);
        QVERIFY(!model->hasChildren(item));
        QVERIFY(!model->index(0, columns).isValid());
    }

    // Rows are named like "prescription 12 sync". The value's type matters: sync, admission and
    // draft are bool, pagesData and admissionItem are QJsonArray, and the rest are QString.
    void columnsAndRoles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("column");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QVariant>("value");
        const auto add = [](const char *kind, int column, const char *name, const QVariant &value) {
            QTest::addRow("%s %d %s", kind, column, name)
                << QString::fromUtf8(kind) << column << QByteArray(name) << value;
        };
        add("resident", 0, "name", QStringLiteral("Ann Smith"));
        add("resident", 1, "dop", QStringLiteral("1940-02-03"));
        add("resident", 2, "room", QStringLiteral("112"));
        add("resident", 3, "hcn", QStringLiteral("HCN 555"));
        add("resident", 4, "unit", QStringLiteral("Unit 1"));
        add("resident", 5, "code", QStringLiteral("P-0042"));
        add("prescription", 0, "patientName", QStringLiteral("Ann Smith"));
        add("prescription", 1, "patientCode", QStringLiteral("P-0042"));
        add("prescription", 2, "pageInfoCOde", QStringLiteral("PIC-7"));
        add("prescription", 3, "pageAddress", QStringLiteral("12-3"));
        add("prescription", 4, "dateTime", QStringLiteral("2024-01-02 10:00"));
        add("prescription", 5, "unit", QStringLiteral("Unit 1"));
        add("prescription", 6, "metaData", QStringLiteral("{\"unit_name\":\"Unit 1\"}"));
        add("prescription", 7, "vdfFile", QStringLiteral("/data/x.sbin"));
        add("prescription", 8, "crclData", QStringLiteral("45 (2024-01-01)"));
        add("prescription", 9, "paperTypeCode", QStringLiteral("PT1"));
        add("prescription", 10, "paperTypeVersionCode", QStringLiteral("PTV1"));
        add("prescription", 11, "status", QStringLiteral("A"));
        add("prescription", 12, "sync", true);
        add("admission", 0, "bookId", QStringLiteral("B-9"));
        add("admission", 1, "dateTime", QStringLiteral("2024-01-02"));
        add("admission", 2, "pagesCount", QStringLiteral("07"));
        add("admission", 3, "bookNo", QStringLiteral("12"));
        add("admission", 4, "isDraft", QStringLiteral("1"));
        add("admission", 5, "pagesData", pages);
        add("admission", 6, "sync", true);
        add("lu", 0, "id", QStringLiteral("3"));
        add("lu", 1, "code", QStringLiteral("LU104"));
        add("lu", 2, "desc", QStringLiteral("Chronic pain"));
        add("viewer", 0, "patientName", QStringLiteral(""));
        add("viewer", 1, "patientCode", QStringLiteral("P-0042"));
        add("viewer", 2, "pageInfoCOde", QStringLiteral("PIC-3"));
        add("viewer", 3, "pageAddress", QStringLiteral("5-3"));
        add("viewer", 4, "pageNo", QStringLiteral("3"));
        add("viewer", 5, "dateTime", QStringLiteral("2024-01-03"));
        add("viewer", 6, "unit", QStringLiteral("Unit 2"));
        add("viewer", 7, "metaData", QStringLiteral("{\"a\":1}"));
        add("viewer", 8, "vdfFile", QStringLiteral("/data/b.ajbin"));
        add("viewer", 9, "crclData", QStringLiteral("N/A"));
        add("viewer", 10, "paperTypeCode", QStringLiteral("PT2"));
        add("viewer", 11, "paperTypeVersionCode", QStringLiteral("PTV2"));
        add("viewer", 12, "bookNo", QStringLiteral("12"));
        add("viewer", 13, "bookId", QStringLiteral("B-9"));
        add("viewer", 14, "status", QStringLiteral("D"));
        add("viewer", 15, "admissionItem", pages);
        add("viewer", 16, "admission", true);
        add("viewer", 17, "draft", true);
        add("viewer", 18, "sync", true);
    }

    // The column under the display role and user role 257 + column give the same field, of the
    // field's own type, and the role carries the field's name.
    void columnsAndRoles()
    {
        QFETCH(QString, kind);
        QFETCH(int, column);
        QFETCH(QByteArray, name);
        QFETCH(QVariant, value);
        const auto model = sampleModel(kind);
        // For example viewer column 18 maps to UserRole + 19.
        const int role = Qt::UserRole + 1 + column;
        QCOMPARE(model->roleNames().value(role), name);
        const QVariant byColumn = model->index(0, column).data(Qt::DisplayRole);
        // Reads the same field by role from column 0, so the role alone must pick the field,
        // whatever column the index points at.
        const QVariant byRole = model->index(0, 0).data(role);
        // The type is compared on its own, so a field of the wrong type fails here even when the
        // values would compare equal.
        QCOMPARE(byColumn.userType(), value.userType());
        QCOMPARE(byColumn, value);
        QCOMPARE(byRole.userType(), value.userType());
        QCOMPARE(byRole, value);
    }

    // Walks every viewer field by position through field() and fieldNames(). Each must be an empty
    // string, false, or an empty JSON array, and any other type fails with the field's name as the
    // message. The other item types are checked only on sync and pagesData.
    void defaultRecordsAreEmpty()
    {
        const ViewerModelItem viewer;
        for (int position = 0; position < ViewerModelItem::fieldCount; ++position) {
            const QVariant value = viewer.field(position);
            const char *name = ViewerModelItem::fieldNames().at(position).constData();
            switch (value.userType()) {
            case QMetaType::QString:
                QVERIFY2(value.toString().isEmpty(), name);
                break;
            case QMetaType::Bool:
                QVERIFY2(!value.toBool(), name);
                break;
            case QMetaType::QJsonArray:
                QVERIFY2(value.toJsonArray().isEmpty(), name);
                break;
            default:
                QFAIL(name);
            }
        }
        QVERIFY(!PrescriptionModelItem().sync);
        QVERIFY(!AdmissionModelItem().sync);
        QVERIFY(AdmissionModelItem().pagesData.isEmpty());
    }

    // ViewerProbe exposes createIndex, so the test can build indexes for rows and columns that
    // index() would never return.
    void dataOutsideTheModel()
    {
        ViewerProbe model;
        model.appendRows(
            keyedRows(&ViewerModelItem::patientName, { QStringLiteral("a"), QStringLiteral("b") }));
        // Rows outside the model: invalid.
        QVERIFY(!model.data(model.createIndex(-1, 0), Qt::DisplayRole).isValid());
        // With two rows, row 2 is one past the end; both the display role and a field role must
        // give an invalid variant.
        QVERIFY(!model.data(model.createIndex(2, 0), Qt::DisplayRole).isValid());
        QVERIFY(!model.data(model.createIndex(2, 0), Qt::UserRole + 1).isValid());
        QVERIFY(!model.data(QModelIndex(), Qt::DisplayRole).isValid());
        // A column outside the model, or a user role the model does not have: an empty text.
        for (const auto &[column, role] :
            { std::pair { 19, int(Qt::DisplayRole) }, std::pair { -1, int(Qt::DisplayRole) },
                std::pair { 0, int(Qt::UserRole) }, std::pair { 0, int(Qt::UserRole) + 20 } }) {
            // Row 1 is valid, but column 19 (the last is 18), column -1, UserRole and UserRole +
            // 20 (the last field role is UserRole + 19) must each give an empty QString. That is a
            // valid variant, unlike the answer for rows out of range.
            const QVariant value = model.data(model.createIndex(1, column), role);
            QCOMPARE(value.userType(), int(QMetaType::QString));
            QVERIFY(value.toString().isEmpty());
        }
        // Qt's typed roles get no value rather than a text of the wrong type.
        for (const int role :
            { Qt::SizeHintRole, Qt::FontRole, Qt::CheckStateRole, Qt::ToolTipRole, Qt::EditRole })
            QVERIFY(!model.data(model.createIndex(1, 0), role).isValid());
    }

    // Each row gives the starting keys, an operation string that signalSequence splits on spaces,
    // the expected log lines, and the expected column 0 afterwards.
    void signalSequence_data()
    {
        QTest::addColumn<QStringList>("initial");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("notifications");
        QTest::addColumn<QStringList>("rows");
        const QStringList abc { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") };
        QTest::newRow("appendRow") << abc << "appendRow x" << insertion(3, 3)
                                   << QStringList { QStringLiteral("a"), QStringLiteral("b"),
                                          QStringLiteral("c"), QStringLiteral("x") };
        QTest::newRow("appendRows") << abc << "appendRows x y" << insertion(3, 4)
                                    << QStringList { QStringLiteral("a"), QStringLiteral("b"),
                                           QStringLiteral("c"), QStringLiteral("x"), QStringLiteral("y") };
        // An empty appendRows emits only the layout pair and keeps a, b, c.
        QTest::newRow("appendRows empty") << abc << "appendRows" << layoutOnly << abc;
        QTest::newRow("appendRow to empty") << QStringList {} << QStringLiteral("appendRow x")
                                            << insertion(0, 0) << QStringList { QStringLiteral("x") };
        QTest::newRow("prependRow") << abc << "prependRow x" << insertion(0, 0)
                                    << QStringList { QStringLiteral("x"), QStringLiteral("a"),
                                           QStringLiteral("b"), QStringLiteral("c") };
        QTest::newRow("removeRows middle") << abc << QStringLiteral("removeRows 1 1") << removal(1, 1)
                                           << QStringList { QStringLiteral("a"), QStringLiteral("c") };
        // A zero count and a refused negative row both emit nothing at all, not even the layout
        // pair.
        QTest::newRow("removeRows nothing") << abc << "removeRows 0 0" << QStringList {} << abc;
        QTest::newRow("removeRows refused") << abc << "removeRows -1 1" << QStringList {} << abc;
        // b matches row 1 because withKey puts the key in pageInfoCOde as well as in the column 0
        // field.
        QTest::newRow("key hit") << abc << QStringLiteral("removeRowWithKey b") << removal(1, 1)
                                 << QStringList { QStringLiteral("a"), QStringLiteral("c") };
        QTest::newRow("key miss") << abc << "removeRowWithKey z" << QStringList {} << abc;
        // Clearing three rows is reported as one removal of rows 0 to 2 followed by the layout
        // pair; clearing an empty model emits nothing.
        QTest::newRow("clear") << abc << "clear" << removal(0, 2) << QStringList {};
        QTest::newRow("clear empty") << QStringList {} << "clear" << QStringList {} << QStringList {};
    }

    // Every row change: the exact insert or remove pair, then the layout pair; a change that
    // changes nothing emits nothing (an empty append only the layout pair).
    void signalSequence()
    {
        QFETCH(QStringList, initial);
        QFETCH(QString, operation);
        QFETCH(QStringList, notifications);
        QFETCH(QStringList, rows);
        // PrescriptionModel stands for every model in this test.
        PrescriptionModel model;
        // The key goes both into patientName, which column0 reads, and into pageInfoCOde, the
        // field removeRowWithKey matches on.
        auto withKey = [](const QString &key) {
            PrescriptionModelItem item;
            item.patientName = key;
            item.pageInfoCOde = key;
            return item;
        };
        for (const QString &key : initial)
            model.appendRow(withKey(key));
        // Attached after the starting rows, so only the operation under test is logged.
        SignalLog log(&model);
        // "appendRows" on its own leaves words.mid(1) empty, which sends an empty vector.
        const QStringList words = operation.split(QLatin1Char(' '));
        const QString op = words.first();
        if (op == QLatin1String("appendRow")) {
            // appendRow, appendRows and prependRow return bool, and each call here must succeed.
            QVERIFY(model.appendRow(withKey(words.at(1))));
        } else if (op == QLatin1String("appendRows")) {
            QVector<PrescriptionModelItem> items;
            for (const QString &key : words.mid(1))
                items << withKey(key);
            QVERIFY(model.appendRows(items));
        } else if (op == QLatin1String("prependRow")) {
            QVERIFY(model.prependRow(withKey(words.at(1))));
        } else if (op == QLatin1String("removeRows")) {
            // The return value is not checked here; removeRows covers it.
            model.removeRows(words.at(1).toInt(), words.at(2).toInt());
        } else if (op == QLatin1String("removeRowWithKey")) {
            model.removeRowWithKey(words.at(1));
        } else {
            // Every other operation string falls through to clear; the data uses only "clear".
            model.clear();
        }
        QCOMPARE(log.lines, notifications);
        QCOMPARE(column0(model), rows);
    }

    // The rules covered: a row at or past the end is clamped to the last row, a count past the end
    // stops at the last row, and a zero count succeeds without change on a non-empty model but
    // fails on an empty one. A negative row or count fails, and so does any valid parent.
    void removeRows_data()
    {
        QTest::addColumn<QStringList>("initial");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("childParent");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("rows");
        const QStringList abc { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") };
        QTest::newRow("first") << abc << 0 << 1 << false << true
                               << QStringList { QStringLiteral("b"), QStringLiteral("c") };
        QTest::newRow("middle two") << abc << 1 << 2 << false << true << QStringList { QStringLiteral("a") };
        QTest::newRow("all") << abc << 0 << 3 << false << true << QStringList {};
        QTest::newRow("row past end is last row")
            << abc << 5 << 1 << false << true << QStringList { QStringLiteral("a"), QStringLiteral("b") };
        QTest::newRow("row at end is last row")
            << abc << 3 << 1 << false << true << QStringList { QStringLiteral("a"), QStringLiteral("b") };
        QTest::newRow("count past end stops at last")
            << abc << 1 << 10 << false << true << QStringList { QStringLiteral("a") };
        // INT_MAX from row 2 still removes only c.
        QTest::newRow("huge count") << abc << 2 << INT_MAX << false << true
                                    << QStringList { QStringLiteral("a"), QStringLiteral("b") };
        QTest::newRow("zero count") << abc << 0 << 0 << false << true << abc;
        QTest::newRow("negative row") << abc << -1 << 1 << false << false << abc;
        QTest::newRow("negative count") << abc << 0 << -1 << false << false << abc;
        QTest::newRow("empty model") << QStringList {} << 0 << 1 << false << false << QStringList {};
        QTest::newRow("empty model zero count")
            << QStringList {} << 0 << 0 << false << false << QStringList {};
        QTest::newRow("below an item") << abc << 0 << 1 << true << false << abc;
    }

    // The same rule in every model, called as the callers do: through the model interface and
    // through the meta-object without the parent.
    void removeRows()
    {
        QFETCH(QStringList, initial);
        QFETCH(int, row);
        QFETCH(int, count);
        QFETCH(bool, childParent);
        QFETCH(bool, result);
        QFETCH(QStringList, rows);
        for (const QString &kind : allKinds) {
            const auto direct = makeModel(kind, initial);
            // A valid parent index asks for rows below an item; flat models must refuse and change
            // nothing.
            const QModelIndex parent = childParent ? direct->index(0, 0) : QModelIndex();
            QVERIFY2(direct->removeRows(row, count, parent) == result, qPrintable(kind));
            QCOMPARE(column0(*direct), rows);
            // The by-name call passes only row and count, so the child-parent case has nothing to
            // compare there.
            if (childParent)
                continue;
            const auto invoked = makeModel(kind, initial);
            // Starts at the opposite of the expected result, so the check proves that the call
            // wrote the return value.
            bool returned = !result;
            // A direct connection runs the call at once, so the return value is ready when
            // invokeMethod returns.
            QVERIFY(QMetaObject::invokeMethod(invoked.get(), "removeRows", Qt::DirectConnection,
                Q_RETURN_ARG(bool, returned), Q_ARG(int, row), Q_ARG(int, count)));
            QCOMPARE(returned, result);
            QCOMPARE(column0(*invoked), rows);
        }
    }

    // slot names the model kind. Keys are compared in full and with case: "K" matches neither K1
    // nor K2, "k2" matches only row d, "K12" matches nothing, and admission "K2" matches row b
    // only.
    void removeRowWithKey_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("removedRow");
        // Rows a, b, c, d carry the keys K1, K2, K1, k2: the first match goes, and only it.
        QTest::newRow("prescription first match") << "prescription"
                                                  << "K1" << 0;
        QTest::newRow("prescription case-sensitive") << "prescription"
                                                     << "k2" << 3;
        QTest::newRow("prescription no match") << "prescription"
                                               << "K3" << -1;
        QTest::newRow("prescription no substring") << "prescription"
                                                   << "K" << -1;
        QTest::newRow("admission first match") << "admission"
                                               << "K1" << 0;
        QTest::newRow("admission case-sensitive") << "admission"
                                                  << "K2" << 1;
        QTest::newRow("admission no match") << "admission"
                                            << "" << -1;
        QTest::newRow("viewer first match") << "viewer"
                                            << "K1" << 0;
        QTest::newRow("viewer no match") << "viewer"
                                         << "K12" << -1;
    }

    // The label goes in the column 0 field, and the key goes in pageInfoCOde for prescription and
    // viewer and in bookNo for admission.
    void removeRowWithKey()
    {
        QFETCH(QString, slot);
        QFETCH(QString, key);
        QFETCH(int, removedRow);
        const QStringList labels { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
            QStringLiteral("d") };
        const QStringList keys { QStringLiteral("K1"), QStringLiteral("K2"), QStringLiteral("K1"),
            QStringLiteral("k2") };
        std::unique_ptr<QAbstractItemModel> model;
        if (slot == QLatin1String("prescription")) {
            auto prescriptions = std::make_unique<PrescriptionModel>();
            for (int i = 0; i < labels.size(); ++i) {
                PrescriptionModelItem item;
                item.patientName = labels.at(i);
                item.pageInfoCOde = keys.at(i);
                prescriptions->appendRow(item);
            }
            model = std::move(prescriptions);
        } else if (slot == QLatin1String("admission")) {
            auto books = std::make_unique<AdmissionModel>();
            for (int i = 0; i < labels.size(); ++i) {
                AdmissionModelItem item;
                item.bookId = labels.at(i);
                item.bookNo = keys.at(i);
                books->appendRow(item);
            }
            model = std::move(books);
        } else {
            auto viewer = std::make_unique<ViewerModel>();
            for (int i = 0; i < labels.size(); ++i) {
                ViewerModelItem item;
                item.patientName = labels.at(i);
                item.pageInfoCOde = keys.at(i);
                viewer->appendRow(item);
            }
            model = std::move(viewer);
        }
        SignalLog log(model.get());
        // ViewerModel offers this removal under the name removePrescriptionRowWithKey.
        const char *method
            = slot == QLatin1String("viewer") ? "removePrescriptionRowWithKey" : "removeRowWithKey";
        QVERIFY(QMetaObject::invokeMethod(model.get(), method, Q_ARG(QString, key)));
        QStringList rows = labels;
        // removedRow is -1 for a miss, which leaves the expected rows as they are.
        if (removedRow >= 0)
            rows.removeAt(removedRow);
        QCOMPARE(column0(*model), rows);
        // A hit reports one removal of exactly that row plus the layout pair; a miss reports
        // nothing.
        QCOMPARE(log.lines, removedRow < 0 ? QStringList {} : removal(removedRow, removedRow));
    }

    // The five rows pair a label with a book and page number. Some pairs read the same when book
    // and page are joined: 1 and 23 against 12 and 3, and 1 and 12 against 11 and 2.
    void removeAdmissionRowWithKey_data()
    {
        QTest::addColumn<QString>("bookNo");
        QTest::addColumn<QString>("pageNo");
        QTest::addColumn<QStringList>("rows");
        // Rows: a book 1 page 23, b book 12 page 3, c book 11 page 2, d book 1 page 12, e book 12 page 3.
        QTest::newRow("book 12 page 3: first only") << "12" << QStringLiteral("3")
                                                    << QStringList { QStringLiteral("a"), QStringLiteral("c"),
                                                           QStringLiteral("d"), QStringLiteral("e") };
        QTest::newRow("book 1 page 23") << "1" << QStringLiteral("23")
                                        << QStringList { QStringLiteral("b"), QStringLiteral("c"),
                                               QStringLiteral("d"), QStringLiteral("e") };
        QTest::newRow("book 1 page 12 is not book 11 page 2")
            << "1" << QStringLiteral("12")
            << QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                   QStringLiteral("e") };
        QTest::newRow("book 11 page 2 is not book 1 page 12")
            << "11" << QStringLiteral("2")
            << QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d"),
                   QStringLiteral("e") };
        QTest::newRow("book 12 page 3 is not book 1 page 23")
            << "123" << QStringLiteral("")
            << QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                   QStringLiteral("d"), QStringLiteral("e") };
        QTest::newRow("no such page") << "1" << QStringLiteral("2")
                                      << QStringList { QStringLiteral("a"), QStringLiteral("b"),
                                             QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e") };
    }

    // Book and page are compared one by one: a joined key could name two different pages.
    void removeAdmissionRowWithKey()
    {
        // Every row is marked as an admission, with its label in patientName.
        QFETCH(QString, bookNo);
        QFETCH(QString, pageNo);
        QFETCH(QStringList, rows);
        ViewerModel model;
        const QList<std::tuple<QString, QString, QString>> pagesOfBooks {
            { QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("23") },
            { QStringLiteral("b"), QStringLiteral("12"), QStringLiteral("3") },
            { QStringLiteral("c"), QStringLiteral("11"), QStringLiteral("2") },
            { QStringLiteral("d"), QStringLiteral("1"), QStringLiteral("12") },
            { QStringLiteral("e"), QStringLiteral("12"), QStringLiteral("3") }
        };
        for (const auto &[label, book, page] : pagesOfBooks) {
            ViewerModelItem item;
            item.patientName = label;
            item.bookNo = book;
            item.pageNo = page;
            item.admission = true;
            model.appendRow(item);
        }
        // In the "first only" case this removes b but keeps e, which has the same book and page.
        model.removeAdmissionRowWithKey(bookNo, pageNo);
        QCOMPARE(column0(model), rows);
    }

    // logText is the exact debug message expected for each case. Shrinking from 10 to 8 reports
    // removal of rows 8 to 9, growing from 8 to 10 reports insertion of rows 8 to 9, and equal
    // lengths report only the layout pair.
    void updateModel_data()
    {
        QTest::addColumn<int>("oldCount");
        QTest::addColumn<int>("newCount");
        QTest::addColumn<QString>("logText");
        QTest::addColumn<QStringList>("notifications");
        QTest::newRow("shrink") << 10 << 8 << "Squezing resident list, old list length=10, new list length=8"
                                << removal(8, 9);
        QTest::newRow("grow") << 8 << 10 << "Extending resident list, old list length=8, new list length=10"
                              << insertion(8, 9);
        QTest::newRow("same length") << 8 << 8 << "Setting resident list 8" << layoutOnly;
        QTest::newRow("from empty") << 0 << 3
                                    << "Extending resident list, old list length=0, new list length=3"
                                    << insertion(0, 2);
        QTest::newRow("to empty") << 3 << 0 << "Squezing resident list, old list length=3, new list length=0"
                                  << removal(0, 2);
        QTest::newRow("empty to empty") << 0 << 0 << "Setting resident list 0" << layoutOnly;
    }

    // The rows both lists share are replaced without dataChanged; only the layout pair tells views
    // to fetch them again. Every row in the end comes from fresh.
    void updateModel()
    {
        QFETCH(int, oldCount);
        QFETCH(int, newCount);
        QFETCH(QString, logText);
        QFETCH(QStringList, notifications);
        ResidentModel model;
        model.appendRows(residents(QStringLiteral("old"), oldCount));
        SignalLog log(&model);
        // Collects the messages logged while it exists. The test expects exactly one, the debug
        // message of logText.
        LogCapture capture;
        const QVector<ResidentModelItem> fresh = residents(QStringLiteral("new"), newCount);
        QVERIFY(model.updateModel(fresh));
        QCOMPARE(log.lines, notifications);
        QCOMPARE(capture.count(QtDebugMsg, logText), 1);
        QCOMPARE(capture.entries().size(), 1);
        QCOMPARE(capture.entries().first().text, logText);
        QStringList expected;
        for (const ResidentModelItem &item : fresh)
            expected << item.name;
        QCOMPARE(column0(model), expected);
    }

    // One row per model kind.
    void modelTester_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString &kind : allKinds)
            QTest::newRow(qPrintable(kind)) << kind;
    }

    // Qt's own model checker watches every change a caller can make.
    void modelTester()
    {
        QFETCH(QString, kind);
        auto model = makeModel(kind);
        QAbstractItemModel *m = model.get();
        // Built before any change, so the tester sees every change and reports through QtTest any
        // notification that disagrees with the model's state.
        QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        if (kind == QLatin1String("resident")) {
            auto *residentModel = static_cast<ResidentModel *>(m);
            exerciseRows(*residentModel, &ResidentModelItem::name);
            // Starting from x, y: grow to 9, shrink to 4, keep 4, empty, then 2 rows named again0
            // and again1.
            residentModel->updateModel(residents(QStringLiteral("grown"), 9));
            residentModel->updateModel(residents(QStringLiteral("shrunk"), 4));
            residentModel->updateModel(residents(QStringLiteral("same"), 4));
            residentModel->updateModel({});
            residentModel->updateModel(residents(QStringLiteral("again"), 2));
            QCOMPARE(column0(*m), (QStringList { QStringLiteral("again0"), QStringLiteral("again1") }));
        } else if (kind == QLatin1String("prescription")) {
            exerciseKeyedRows(*static_cast<PrescriptionModel *>(m), &PrescriptionModelItem::patientName,
                &PrescriptionModelItem::pageInfoCOde, &PrescriptionModel::removeRowWithKey);
        } else if (kind == QLatin1String("admission")) {
            exerciseKeyedRows(*static_cast<AdmissionModel *>(m), &AdmissionModelItem::bookId,
                &AdmissionModelItem::bookNo, &AdmissionModel::removeRowWithKey);
        } else if (kind == QLatin1String("lu")) {
            exerciseRows(*static_cast<LUModel *>(m), &LUModelItem::id);
        } else {
            auto *viewer = static_cast<ViewerModel *>(m);
            exerciseKeyedRows(*viewer, &ViewerModelItem::patientName, &ViewerModelItem::pageInfoCOde,
                &ViewerModel::removePrescriptionRowWithKey);
            // A page with book 1 and page 12 goes on top of x, y.
            ViewerModelItem page = keyed(&ViewerModelItem::patientName, QStringLiteral("page"));
            page.bookNo = QStringLiteral("1");
            page.pageNo = QStringLiteral("12");
            viewer->prependRow(page);
            // Book 11, page 2 joins to the same text as book 1, page 12 but matches nothing; the
            // next call removes the page, leaving x, y.
            viewer->removeAdmissionRowWithKey(QStringLiteral("11"), QStringLiteral("2"));
            viewer->removeAdmissionRowWithKey(QStringLiteral("1"), QStringLiteral("12"));
            QCOMPARE(column0(*m), (QStringList { QStringLiteral("x"), QStringLiteral("y") }));
        }
    }

    // typeName is the name under which each row vector type is registered, and the queued call
    // passes the argument under that name.
    void queuedHandOver_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("typeName");
        QTest::newRow("resident") << "resident" << QByteArray("QVector<ResidentModelItem>");
        QTest::newRow("prescription") << "prescription" << QByteArray("QVector<PrescriptionModelItem>");
        QTest::newRow("admission") << "admission" << QByteArray("QVector<AdmissionModelItem>");
        QTest::newRow("lu") << "lu" << QByteArray("QVector<LUModelItem>");
        QTest::newRow("viewer") << "viewer" << QByteArray("QVector<ViewerModelItem>");
    }

    // Parsers on pool threads hand their finished rows to the models by a queued call.
    void queuedHandOver()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, typeName);
        const auto model = makeModel(kind);
        // A queued call can only copy its argument if the meta-type system knows the type, so the
        // name must resolve to a registered type.
        QVERIFY(QMetaType::type(typeName.constData()) != QMetaType::UnknownType);
        // The rows travel as a QVariant-held vector and are queued from another thread.
        QVariant rows;
        if (kind == QLatin1String("resident"))
            rows = QVariant::fromValue(residents(QStringLiteral("x"), 2));
        else if (kind == QLatin1String("prescription"))
            rows = QVariant::fromValue(keyedRows(
                &PrescriptionModelItem::patientName, { QStringLiteral("x0"), QStringLiteral("x1") }));
        else if (kind == QLatin1String("admission"))
            rows = QVariant::fromValue(
                keyedRows(&AdmissionModelItem::bookId, { QStringLiteral("x0"), QStringLiteral("x1") }));
        else if (kind == QLatin1String("lu"))
            rows = QVariant::fromValue(
                keyedRows(&LUModelItem::id, { QStringLiteral("x0"), QStringLiteral("x1") }));
        else
            rows = QVariant::fromValue(
                keyedRows(&ViewerModelItem::patientName, { QStringLiteral("x0"), QStringLiteral("x1") }));
        // QGenericArgument carries only the name and a raw pointer, so the name must be the
        // variant's own type name for the right type to be copied.
        QCOMPARE(QByteArray(rows.typeName()), typeName);
        bool queued = false;
        QAbstractItemModel *target = model.get();
        // The lambda runs on a new thread and captures by reference. wait() returns before rows,
        // typeName or target go out of scope, and invokeMethod returns true once the call has been
        // posted to the model's thread.
        std::unique_ptr<QThread> worker(QThread::create([&] {
            queued = QMetaObject::invokeMethod(target, "appendRows", Qt::QueuedConnection,
                QGenericArgument(typeName.constData(), rows.constData()));
        }));
        worker->start();
        // Fails instead of hanging if the worker does not finish within five seconds.
        QVERIFY(worker->wait(5000));
        QVERIFY(queued);
        // The queued appendRows runs only when the test thread's event loop runs, which
        // QTRY_COMPARE does while it polls rowCount.
        QTRY_COMPARE(target->rowCount(), 2);
        QCOMPARE(column0(*target), (QStringList { QStringLiteral("x0"), QStringLiteral("x1") }));
    }
};

// Runs the tests under a QCoreApplication, which gives queuedHandOver the event loop it needs.
QTEST_GUILESS_MAIN(TestModels)
#include "tst_models.moc"
