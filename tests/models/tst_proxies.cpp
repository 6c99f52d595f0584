/*
 * Exercises the sort-filter proxies over the resident, admission, LU, viewer and prescription
 * models with data-driven Qt Test slots. Each test fills a source model from the builder helpers,
 * binds a proxy, stores its unit, item, category, desynced or sort state, and only then calls
 * setFilterRegExp, because the setters just store values and the proxies apply them at the next
 * filter text. Results are read as one column's display texts in proxy order. Two tests attach
 * QAbstractItemModelTester so that Qt's model contract is checked while the source is reset,
 * appended to, trimmed and bound again.
 */
#include "admissionmodel.h"
#include "admissionsortfilterproxymodel.h"
#include "logcapture.h"
#include "lumodel.h"
#include "lusortfilterproxymodel.h"
#include "prescriptionmodel.h"
#include "prescriptionsortfilterproxymodel.h"
#include "residentmodel.h"
#include "residentsortfilterproxymodel.h"
#include "viewermodel.h"

#include <QAbstractItemModelTester>
#include <QtTest>

namespace {

// The search text exactly as the page handlers set it.
QRegExp searchText(const QString &text)
{
    // FixedString makes "." and "*" plain characters, and CaseInsensitive lets "smi" match both
    // "Smith" and "SMIRNOV"; the empty text keeps every row, as the "nothing set" rows expect.
    return QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString);
}

// The texts of one column, in the proxy's order.
QStringList column(const QAbstractItemModel &model, int column)
{
    // Walks only top-level rows and reads the default display role, so the list is what a view
    // shows, in the proxy's sorted and filtered order.
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

// The code is name, slash, room, so resident("Carl", "9") has code "Carl/9"; the sort tests tell
// two residents of the same name apart by it. The unit defaults to empty.
ResidentModelItem resident(const QString &name, const QString &room, const QString &unit = QString())
{
    ResidentModelItem item;
    item.name = name;
    item.room = room;
    item.unit = unit;
    item.code = name + QLatin1Char('/') + room;
    return item;
}

// Column in which the resident proxy shows that code; firstResidentCode also expects the same text
// at role Qt::UserRole + 1 + residentCode of column 0.
const int residentCode = 5;

QVector<ResidentModelItem> filterResidents()
{
    // Seven residents picked for the filter rows: a full stop and an asterisk in names, mixed
    // letter case, rooms 112 and 12 and the name Lee12 for the search "12", units "Unit 1", "Unit
    // 10" and lower-case "unit 1", and "2 North" beside "12 North" for unit substrings.
    return { resident("Smith", "101", "Unit 1"), resident("SMIRNOV", "112", "Unit 10"),
        resident("Jones", "12", "2 North"), resident("O.Neil", "9", "Unit 2"),
        resident("Ma*x", "7", "Unit 2"), resident("Kay", "2A", "unit 1"),
        resident("Lee12", "300", "12 North") };
}

// isDraft is text, "1" for a draft and "0" for a completed book, the values setFilterItem is
// given; sync false marks a book the desynced-only filter keeps.
AdmissionModelItem book(const QString &bookId, const QString &isDraft, bool sync)
{
    AdmissionModelItem item;
    item.bookId = bookId;
    item.isDraft = isDraft;
    item.sync = sync;
    return item;
}

LUModelItem luCode(const QString &id, const QString &code, const QString &desc)
{
    return { id, code, desc };
}

// The label lands in pageInfoCOde, which the tests read at column viewerKey; admission true puts
// the page in the ADMISSION category, and sync false makes it desynced.
ViewerModelItem viewerPage(const QString &label, const QString &patientName, const QString &pageAddress,
    const QString &unit, bool admission, bool sync)
{
    ViewerModelItem item;
    item.pageInfoCOde = label;
    item.patientName = patientName;
    item.pageAddress = pageAddress;
    item.unit = unit;
    item.admission = admission;
    item.sync = sync;
    return item;
}

// Column at which the prescription proxy shows pageInfoCOde.
const int viewerKey = 2;

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows that its partner runs
// once each.
class TestProxies : public QObject
{
    Q_OBJECT

private slots:
    void residentFilter_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QStringList>("names");
        // Source order of filterResidents; an unfiltered proxy keeps it.
        const QStringList all { "Smith", "SMIRNOV", "Jones", "O.Neil", "Ma*x", "Kay", "Lee12" };
        QTest::newRow("nothing set") << ""
                                     << "" << all;
        QTest::newRow("name, any case") << "smi"
                                        << "" << QStringList { "Smith", "SMIRNOV" };
        // "12" matches room 112 of SMIRNOV, room 12 of Jones and the name Lee12, but not Smith's
        // room 101.
        QTest::newRow("room or name") << "12"
                                      << "" << QStringList { "SMIRNOV", "Jones", "Lee12" };
        QTest::newRow("full stop is literal") << "."
                                              << "" << QStringList { "O.Neil" };
        QTest::newRow("asterisk is literal") << "a*"
                                             << "" << QStringList { "Ma*x" };
        QTest::newRow("no match") << "zz"
                                  << "" << QStringList {};
        QTest::newRow("All Units") << ""
                                   << "All Units" << all;
        // Unit matching is a case-sensitive substring test: "Unit 1" keeps "Unit 1" and "Unit 10"
        // but drops Kay's "unit 1".
        QTest::newRow("unit is a case-sensitive substring") << ""
                                                            << "Unit 1" << QStringList { "Smith", "SMIRNOV" };
        // Only the exact text "All Units" turns the unit filter off; "all units" is looked for as
        // a unit, and no unit contains it.
        QTest::newRow("all units in lower case is a unit") << ""
                                                           << "all units" << QStringList {};
        QTest::newRow("2 North also keeps 12 North") << ""
                                                     << "2 North" << QStringList { "Jones", "Lee12" };
        // Both filters must pass: "smi" keeps Smith and SMIRNOV, and unit "Unit 10" drops Smith.
        QTest::newRow("search and unit") << "smi"
                                         << "Unit 10" << QStringList { "SMIRNOV" };
        QTest::newRow("search and unit exclude") << "jones"
                                                 << "Unit 1" << QStringList {};
    }

    void residentFilter()
    {
        QFETCH(QString, search);
        QFETCH(QString, unit);
        QFETCH(QStringList, names);
        ResidentModel model;
        model.updateModel(filterResidents());
        ResidentSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        // Unit first, then the search text, because only setFilterRegExp makes the proxy filter
        // again with the stored unit.
        proxy.setFilterUnit(unit);
        proxy.setFilterRegExp(searchText(search));
        QCOMPARE(column(proxy, 0), names);
        // checkUnitAvailable("Unit 10") is expected true with no unit, with "All Units", and for
        // the rows' units that are substrings of "Unit 10"; "2 North" or "all units", for example,
        // give false.
        QCOMPARE(proxy.checkUnitAvailable(QStringLiteral("Unit 10")),
            unit.isEmpty() || unit == "All Units" || unit == "Unit 1" || unit == "Unit 10");
    }

    // Setters store; the next filter text applies them.
    void settersOnlyStore()
    {
        ResidentModel residents;
        residents.updateModel(filterResidents());
        ResidentSortFilterProxyModel residentProxy;
        residentProxy.setSourceModel(&residents);
        QCOMPARE(residentProxy.rowCount(), 7);
        residentProxy.setFilterUnit(QStringLiteral("Unit 2"));
        // setFilterUnit alone leaves all seven rows.
        QCOMPARE(residentProxy.rowCount(), 7);
        // An empty search text applies the stored unit: only O.Neil and Ma*x are in "Unit 2".
        residentProxy.setFilterRegExp(searchText(QString()));
        QCOMPARE(column(residentProxy, 0), (QStringList { "O.Neil", "Ma*x" }));

        AdmissionModel books;
        books.appendRows({ book("B1", "1", true), book("B2", "0", false) });
        AdmissionSortFilterProxyModel bookProxy;
        bookProxy.setSourceModel(&books);
        QCOMPARE(bookProxy.rowCount(), 2);
        bookProxy.showDesyncedOnly(true);
        bookProxy.setFilterItem(QStringLiteral("0"));
        // The count stays 2 until the filter text is set; then B1, a synced draft, drops and B2, a
        // desynced completed book, remains.
        QCOMPARE(bookProxy.rowCount(), 2);
        bookProxy.setFilterRegExp(searchText(QString()));
        QCOMPARE(column(bookProxy, 0), (QStringList { "B2" }));

        ViewerModel viewer;
        viewer.appendRows({ viewerPage("v1", "Ann", "1-1", "Unit 1", false, true),
            viewerPage("v2", "", "5-2", "", true, false) });
        // The prescription proxy also runs over the viewer model: v1 is a synced prescription and
        // v2 a desynced admission.
        PrescriptionSortFilterProxyModel viewerProxy;
        viewerProxy.setSourceModel(&viewer);
        QCOMPARE(viewerProxy.rowCount(), 2);
        viewerProxy.showDesyncedOnly(true);
        viewerProxy.setFilteredOrders(QStringLiteral("PRESCRIPTION"));
        viewerProxy.setFilterUnit(QStringLiteral("Unit 1"));
        QCOMPARE(viewerProxy.filterunit(), QStringLiteral("Unit 1"));
        QCOMPARE(viewerProxy.rowCount(), 2);
        // The unit is cleared before applying, so only desynced-only and PRESCRIPTION act: v1 is
        // synced and v2 is an admission, leaving no row.
        viewerProxy.setFilterUnit(QString());
        viewerProxy.setFilterRegExp(searchText(QString()));
        QCOMPARE(viewerProxy.rowCount(), 0);
        // Changing the category alone filters nothing again; the next filter text applies
        // ADMISSION and v2 appears.
        viewerProxy.setFilteredOrders(QStringLiteral("ADMISSION"));
        QCOMPARE(viewerProxy.rowCount(), 0);
        viewerProxy.setFilterRegExp(searchText(QString()));
        QCOMPARE(column(viewerProxy, viewerKey), (QStringList { "v2" }));
    }

    // Source order is Carl/9, anna/10, Bob/2A, Dave/2, Bob/30. By code point every capital comes
    // before a small letter, so "anna" sorts last going up and first going down; the two Bobs stay
    // in source order, 2A before 30, in both directions. Rooms compare as text: "10" < "2" < "2A"
    // < "30" < "9". "Default", a criterion in other letter case and an empty one all give the
    // source order.
    void residentSort_data()
    {
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<QStringList>("order");
        const QStringList source { "Carl/9", "anna/10", "Bob/2A", "Dave/2", "Bob/30" };
        QTest::newRow("Name (A-Z)") << "Name (A-Z)"
                                    << QStringList { "Bob/2A", "Bob/30", "Carl/9", "Dave/2", "anna/10" };
        QTest::newRow("Name (Z-A)") << "Name (Z-A)"
                                    << QStringList { "anna/10", "Dave/2", "Carl/9", "Bob/2A", "Bob/30" };
        QTest::newRow("Room# (0-9)") << "Room# (0-9)"
                                     << QStringList { "anna/10", "Dave/2", "Bob/2A", "Bob/30", "Carl/9" };
        QTest::newRow("Room# (9-0)") << "Room# (9-0)"
                                     << QStringList { "Carl/9", "Bob/30", "Bob/2A", "Dave/2", "anna/10" };
        QTest::newRow("Default") << "Default" << source;
        QTest::newRow("other case") << "name (a-z)" << source;
        QTest::newRow("empty") << "" << source;
    }

    // Texts compare by character code, case-sensitively; equal keys keep the source order; any
    // text outside the table goes back to the source order.
    void residentSort()
    {
        QFETCH(QString, criteria);
        QFETCH(QStringList, order);
        ResidentModel model;
        model.updateModel({ resident("Carl", "9"), resident("anna", "10"), resident("Bob", "2A"),
            resident("Dave", "2"), resident("Bob", "30") });
        ResidentSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        // The log capture begins after this first call, so the single expected line comes from
        // setting criteria, even when criteria repeats this one or is not a known text.
        proxy.setSortOrder(QStringLiteral("Room# (9-0)"));
        LogCapture log;
        proxy.setSortOrder(criteria);
        QCOMPARE(column(proxy, residentCode), order);
        QCOMPARE(log.count(QtInfoMsg, QStringLiteral("resident sorting changed from proxy model")), 1);
    }

    void roomsSortAsText()
    {
        ResidentModel model;
        model.updateModel(
            { resident("a", "9"), resident("b", "10"), resident("c", "2A"), resident("d", "2") });
        ResidentSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        proxy.setSortOrder(QStringLiteral("Room# (0-9)"));
        // Column 2 holds the room; as text "10" sorts before "2" because '1' < '2', and "2" before
        // "2A" because it is a prefix of it.
        QCOMPARE(column(proxy, 2), (QStringList { "10", "2", "2A", "9" }));
    }

    void admissionFilter_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("desyncedOnly");
        QTest::addColumn<QStringList>("books");
        // Source order; BK-100 is a synced draft, BK-101 a synced completed book, bk-200 a
        // desynced draft and BK-201 a desynced completed book.
        const QStringList all { "BK-100", "BK-101", "bk-200", "BK-201" };
        QTest::newRow("nothing set") << ""
                                     << "" << false << all;
        // "bk-2" finds bk-200 and BK-201 because the search ignores case.
        QTest::newRow("book id, any case") << "bk-2"
                                           << "" << false << QStringList { "bk-200", "BK-201" };
        QTest::newRow("drafts") << ""
                                << "1" << false << QStringList { "BK-100", "bk-200" };
        QTest::newRow("completed") << ""
                                   << "0" << false << QStringList { "BK-101", "BK-201" };
        QTest::newRow("All Items") << ""
                                   << "All Items" << false << all;
        // Like units, only the exact "All Items" turns the item filter off.
        QTest::newRow("all items in lower case is an item") << ""
                                                            << "all items" << false << QStringList {};
        QTest::newRow("desynced only") << ""
                                       << "" << true << QStringList { "bk-200", "BK-201" };
        QTest::newRow("desynced drafts") << ""
                                         << "1" << true << QStringList { "bk-200" };
        // "100" matches only BK-100, a draft, which item "0" drops.
        QTest::newRow("search and item exclude") << "100"
                                                 << "0" << false << QStringList {};
    }

    void admissionFilter()
    {
        QFETCH(QString, search);
        QFETCH(QString, item);
        QFETCH(bool, desyncedOnly);
        QFETCH(QStringList, books);
        AdmissionModel model;
        model.appendRows({ book("BK-100", "1", true), book("BK-101", "0", true), book("bk-200", "1", false),
            book("BK-201", "0", false) });
        AdmissionSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        // Item and desynced flag are stored before the search text that applies them.
        proxy.setFilterItem(item);
        proxy.showDesyncedOnly(desyncedOnly);
        proxy.setFilterRegExp(searchText(search));
        QCOMPARE(column(proxy, 0), books);
    }

    void luCodes_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("ids");
        // Ids 1 to 4 have codes LU200, LU100, LU150, LU100; ascending puts the two LU100 rows
        // first in source order, 2 then 4, then 3 and 1.
        QTest::newRow("ascending from construction") << "" << false << QStringList { "2", "4", "3", "1" };
        // Descending still keeps 2 before 4: equal codes are not reversed.
        QTest::newRow("descending, equal codes keep order")
            << "" << true << QStringList { "1", "3", "2", "4" };
        // "pain" matches the descriptions of 1 ("Pain") and 2 regardless of case, shown by code,
        // LU100 before LU200.
        QTest::newRow("description") << "pain" << false << QStringList { "2", "1" };
        // "lu1" matches the codes LU100 and LU150 only; no id or description contains it.
        QTest::newRow("code") << "lu1" << false << QStringList { "2", "4", "3" };
        QTest::newRow("code descending") << "lu1" << true << QStringList { "3", "2", "4" };
        QTest::newRow("no match") << "xyz" << false << QStringList {};
    }

    // The proxy exists before its source, as in the application, and sorts once bound.
    void luCodes()
    {
        QFETCH(QString, search);
        QFETCH(bool, descending);
        QFETCH(QStringList, ids);
        LUSortFilterProxyModel proxy;
        LUModel model;
        model.appendRows({ luCode("1", "LU200", "Pain"), luCode("2", "LU100", "Chronic pain in the back"),
            luCode("3", "LU150", "Nausea"), luCode("4", "LU100", "Same code as two") });
        proxy.setSourceModel(&model);
        // setSortOrder(true) gives the descending rows; the other rows rely on the proxy's own
        // ascending order.
        if (descending)
            proxy.setSortOrder(true);
        proxy.setFilterRegExp(searchText(search));
        QCOMPARE(column(proxy, 0), ids);
    }

    // Viewer pages in source order: v1 Ann Smith, 1-1, "Unit 1", synced prescription; v2 synced
    // admission; v3 Bob Jones, 1-3, "Unit 10", desynced prescription; v4 desynced admission; v5 Cy
    // Ames, 2-4, lower-case "unit 1", desynced prescription. On the viewer an empty category keeps
    // all, "ADMISSION" keeps admissions and any other text, even "admission", keeps the rest.
    void prescriptionProxy_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("desyncedOnly");
        QTest::addColumn<QStringList>("pages");
        const QStringList viewer { "v1", "v2", "v3", "v4", "v5" };
        // Names each row "<source>: <name>", so the rows named "nothing set" under viewer and
        // binder stay distinct.
        const auto row = [](const char *name, const char *source, const char *search, const char *unit,
                             const char *category, bool desyncedOnly, const QStringList &pages) {
            QTest::addRow("%s: %s", source, name)
                << source << search << unit << category << desyncedOnly << pages;
        };
        row("nothing set", "viewer", "", "", "", false, viewer);
        row("patient name", "viewer", "ann", "", "", false, { "v1" });
        // "1-" matches the addresses 1-1 and 1-3 but not 7-1 or 5-2.
        row("page address", "viewer", "1-", "", "", false, { "v1", "v3" });
        row("unit substring", "viewer", "", "Unit 1", "", false, { "v1", "v3" });
        row("All Units", "viewer", "", "All Units", "", false, viewer);
        row("ADMISSION", "viewer", "", "", "ADMISSION", false, { "v2", "v4" });
        row("PRESCRIPTION", "viewer", "", "", "PRESCRIPTION", false, { "v1", "v3", "v5" });
        row("admission in lower case", "viewer", "", "", "admission", false, { "v1", "v3", "v5" });
        row("desynced only", "viewer", "", "", "", true, { "v3", "v4", "v5" });
        row("archived admissions", "viewer", "", "", "ADMISSION", true, { "v4" });
        row("archived prescriptions", "viewer", "", "", "PRESCRIPTION", true, { "v3", "v5" });
        // Only v3 passes all four: patient Bob, unit "Unit 10" containing "Unit 1", a
        // prescription, desynced.
        row("everything together", "viewer", "bob", "Unit 1", "PRESCRIPTION", true, { "v3" });
        // Over the binder prescription list the proxy's columns name other fields or none.
        row("nothing set", "binder", "", "", "", false, { "p1", "p2" });
        row("ADMISSION hides every page", "binder", "", "", "ADMISSION", false, {});
        row("other category keeps every page", "binder", "", "", "PRESCRIPTION", false, { "p1", "p2" });
        row("desynced only changes nothing", "binder", "", "", "", true, { "p1", "p2" });
        // Ann's unit field is also "West", but her metadata names "Unit 1"; only Bob's metadata
        // names West, so the unit is taken from the metadata.
        row("unit found in the metadata", "binder", "", "West", "", false, { "p2" });
        row("search", "binder", "BOB", "", "", false, { "p2" });
    }

    void prescriptionProxy()
    {
        QFETCH(QString, source);
        QFETCH(QString, search);
        QFETCH(QString, unit);
        QFETCH(QString, category);
        QFETCH(bool, desyncedOnly);
        QFETCH(QStringList, pages);
        ViewerModel viewer;
        viewer.appendRows({ viewerPage("v1", "Ann Smith", "1-1", "Unit 1", false, true),
            viewerPage("v2", "", "5-2", "", true, true),
            viewerPage("v3", "Bob Jones", "1-3", "Unit 10", false, false),
            viewerPage("v4", "", "7-1", "", true, false),
            viewerPage("v5", "Cy Ames", "2-4", "unit 1", false, false) });
        // Binder pages come from the server; their unit field is not what the proxy reads.
        PrescriptionModel binder;
        // Both binder pages are synced and share address and unit field; they differ in patient,
        // code and the unit_name in metaData.
        PrescriptionModelItem ann;
        ann.patientName = QStringLiteral("Ann");
        ann.pageInfoCOde = QStringLiteral("p1");
        ann.pageAddress = QStringLiteral("1-1");
        ann.unit = QStringLiteral("West");
        ann.metaData = QStringLiteral("{\"unit_name\":\"Unit 1\"}");
        ann.sync = true;
        PrescriptionModelItem bob = ann;
        bob.patientName = QStringLiteral("Bob");
        bob.pageInfoCOde = QStringLiteral("p2");
        bob.metaData = QStringLiteral("{\"unit_name\":\"West\"}");
        binder.appendRows({ ann, bob });

        PrescriptionSortFilterProxyModel proxy;
        // The cast gives both branches of the conditional one pointer type.
        proxy.setSourceModel(
            source == QLatin1String("viewer") ? static_cast<QAbstractItemModel *>(&viewer) : &binder);
        // All filter state is stored before the search text that applies it.
        proxy.setFilterUnit(unit);
        proxy.setFilteredOrders(category);
        proxy.showDesyncedOnly(desyncedOnly);
        proxy.setFilterRegExp(searchText(search));
        // Column 2 is pageInfoCOde in both models.
        QCOMPARE(column(proxy, viewerKey), pages);
    }

    // A sorted, filtered proxy follows every change of its model and keeps Qt's model contract.
    void proxyOverChangingModel()
    {
        ResidentModel model;
        ResidentSortFilterProxyModel proxy;
        // The testers attach before the proxy is bound, so they watch the binding as well as every
        // change after it.
        QAbstractItemModelTester modelTester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        proxy.setSourceModel(&model);
        // Z-A by name, unit "East", search "a"; each update below is checked against all three.
        proxy.setSortOrder(QStringLiteral("Name (Z-A)"));
        proxy.setFilterUnit(QStringLiteral("East"));
        proxy.setFilterRegExp(searchText(QStringLiteral("a")));

        // Bea is in West, leaving Carl then Anna.
        model.updateModel(
            { resident("Anna", "1", "East"), resident("Carl", "2", "East"), resident("Bea", "3", "West") });
        QCOMPARE(column(proxy, 0), (QStringList { "Carl", "Anna" }));
        // Bob and Zed have no "a"; Axel passes because the search ignores case.
        model.updateModel({ resident("Dana", "4", "East"), resident("Bob", "5", "East"),
            resident("Kara", "6", "East"), resident("Axel", "7", "East"), resident("Zed", "8", "East") });
        QCOMPARE(column(proxy, 0), (QStringList { "Kara", "Dana", "Axel" }));
        model.updateModel({ resident("Mia", "9", "East"), resident("Lars", "10", "East") });
        QCOMPARE(column(proxy, 0), (QStringList { "Mia", "Lars" }));
        // Pam's "North East" contains "East", so the unit substring keeps her.
        model.updateModel({ resident("Ola", "11", "East"), resident("Pam", "12", "North East") });
        QCOMPARE(column(proxy, 0), (QStringList { "Pam", "Ola" }));
        // Xia is appended, then the first source row, Ola, is removed.
        model.appendRow(resident("Xia", "13", "East"));
        model.removeRows(0, 1);
        QCOMPARE(column(proxy, 0), (QStringList { "Xia", "Pam" }));
        model.clear();
        QCOMPARE(proxy.rowCount(), 0);
        // Iva is in West and stays hidden.
        model.appendRows({ resident("Ava", "14", "East"), resident("Iva", "15", "West") });
        QCOMPARE(column(proxy, 0), (QStringList { "Ava" }));

        // Binding the model again keeps the filter state and the sort.
        model.appendRow(resident("Uma", "16", "East"));
        // Uma, appended before the rebind, appears at once, ahead of Ava under Z-A.
        proxy.setSourceModel(&model);
        QCOMPARE(column(proxy, 0), (QStringList { "Uma", "Ava" }));
    }

    // The viewer's archived orders are replaced by a removal by key and a prepend.
    void viewerArchivedOrderReplaced()
    {
        ViewerModel model;
        PrescriptionSortFilterProxyModel proxy;
        QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        proxy.setSourceModel(&model);
        // The empty filter text applies desynced-only while the model is still empty.
        proxy.showDesyncedOnly(true);
        proxy.setFilterRegExp(searchText(QString()));
        // s1 is synced, so only a1 shows.
        model.appendRows({ viewerPage("s1", "Ann", "1-1", "Unit 1", false, true),
            viewerPage("a1", "Bob", "1-2", "Unit 1", false, false) });
        QCOMPARE(column(proxy, viewerKey), (QStringList { "a1" }));
        model.removePrescriptionRowWithKey(QStringLiteral("a1"));
        // After removing a1 by key and prepending a1 and then a2, the source reads a2, a1, s1, and
        // the proxy follows without s1.
        model.prependRow(viewerPage("a1", "Bob", "1-2", "Unit 1", false, false));
        model.prependRow(viewerPage("a2", "Cy", "1-3", "Unit 1", false, false));
        QCOMPARE(column(proxy, viewerKey), (QStringList { "a2", "a1" }));
        QCOMPARE(column(model, viewerKey), (QStringList { "a2", "a1", "s1" }));
    }

    // The facade reads the first resident's code from the proxy, in its current order and filter.
    void firstResidentCode()
    {
        ResidentModel model;
        model.updateModel(filterResidents());
        ResidentSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        // Name A-Z with search "o": Jones sorts before O.Neil and SMIRNOV by code point, so the
        // first row's code is "Jones/12".
        proxy.setSortOrder(QStringLiteral("Name (A-Z)"));
        proxy.setFilterRegExp(searchText(QStringLiteral("o")));
        QCOMPARE(proxy.index(0, residentCode).data().toString(), QStringLiteral("Jones/12"));
        // The same code reached through column 0 with role Qt::UserRole + 1 + residentCode.
        QCOMPARE(
            proxy.index(0, 0).data(Qt::UserRole + 1 + residentCode).toString(), QStringLiteral("Jones/12"));
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, enough for models and proxies.
QTEST_GUILESS_MAIN(TestProxies)
#include "tst_proxies.moc"
