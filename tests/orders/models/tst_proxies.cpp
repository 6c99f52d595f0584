/*
 * Exercises the resident, admission, LU and prescription sort/filter proxies over their source
 * models with Qt Test. Each test fills a source model through the small builders in the anonymous
 * namespace and binds a proxy. It then calls the unit, item, category and desync setters and calls
 * setFilterRegExp last, because the tests show that the setters only store state and the filter
 * text applies it. Results are read one column at a time in proxy order through column(). Later
 * slots check sort orders, the first resident code, and that proxies follow inserts, removals,
 * resets and rebinding under QAbstractItemModelTester.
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
    // FixedString makes '.' and '*' literal characters, which the "full stop is literal" and
    // "asterisk is literal" rows need. CaseInsensitive lets "smi" match "SMIRNOV". The rows marked
    // "nothing set" expect an empty text to keep every row.
    return QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString);
}

// The texts of one column, in the proxy's order.
QStringList column(const QAbstractItemModel &model, int column)
{
    // Walks only the top-level rows under the invalid root, so each model is read as a flat list.
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

// The code joins name and room, e.g. "Jones/12". It tells apart residents with equal names, such
// as Bob/2A and Bob/30, so the sort tests can see how ties are ordered.
ResidentModelItem resident(const QString &name, const QString &room, const QString &unit = QString())
{
    ResidentModelItem item;
    item.name = name;
    item.room = room;
    item.unit = unit;
    item.code = name + QLatin1Char('/') + room;
    return item;
}

// Column that shows the resident code. firstResidentCode also reads it at column 0 through role
// Qt::UserRole + 1 + residentCode.
const int residentCode = 5;

QVector<ResidentModelItem> filterResidents()
{
    // Each row targets a filter case: mixed-case names, room "12" inside "112", a name containing
    // "12", literal "." and "*", "Unit 1" as a substring of "Unit 10", lower-case "unit 1", and "2
    // North" inside "12 North".
    return { resident(QStringLiteral("Smith"), QStringLiteral("101"), QStringLiteral("Unit 1")),
        resident(QStringLiteral("SMIRNOV"), QStringLiteral("112"), QStringLiteral("Unit 10")),
        resident(QStringLiteral("Jones"), QStringLiteral("12"), QStringLiteral("2 North")),
        resident(QStringLiteral("O.Neil"), QStringLiteral("9"), QStringLiteral("Unit 2")),
        resident(QStringLiteral("Ma*x"), QStringLiteral("7"), QStringLiteral("Unit 2")),
        resident(QStringLiteral("Kay"), QStringLiteral("2A"), QStringLiteral("unit 1")),
        resident(QStringLiteral("Lee12"), QStringLiteral("300"), QStringLiteral("12 North")) };
}

// isDraft is text, "1" for a draft and "0" for completed, and setFilterItem compares against it.
// sync false marks a desynced book.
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
    // Aggregate initialisation in member order: id, code, description.
    return { id, code, desc };
}

ViewerModelItem viewerPage(const QString &label, const QString &patientName, const QString &pageAddress,
    const QString &unit, bool admission, bool sync)
{
    // The label goes into pageInfoCOde, which the tests read back at column viewerKey. admission
    // true puts the page in the ADMISSION category. sync false makes it desynced.
    ViewerModelItem item;
    item.pageInfoCOde = label;
    item.patientName = patientName;
    item.pageAddress = pageAddress;
    item.unit = unit;
    item.admission = admission;
    item.sync = sync;
    return item;
}

// Column of pageInfoCOde in both ViewerModel and PrescriptionModel.
const int viewerKey = 2;

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name without the suffix.
class TestProxies : public QObject
{
    Q_OBJECT

private slots:
    void residentFilter_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QStringList>("names");
        const QStringList all { QStringLiteral("Smith"), QStringLiteral("SMIRNOV"), QStringLiteral("Jones"),
            QStringLiteral("O.Neil"), QStringLiteral("Ma*x"), QStringLiteral("Kay"),
            QStringLiteral("Lee12") };
        // With no search, no unit and no sort set, all seven rows stay in source order.
        QTest::newRow("nothing set") << ""
                                     << "" << all;
        QTest::newRow("name, any case") << "smi" << QStringLiteral("")
                                        << QStringList { QStringLiteral("Smith"), QStringLiteral("SMIRNOV") };
        // "12" matches SMIRNOV through room 112, Jones through room 12 and Lee12 through its name.
        QTest::newRow("room or name")
            << "12" << QStringLiteral("")
            << QStringList { QStringLiteral("SMIRNOV"), QStringLiteral("Jones"), QStringLiteral("Lee12") };
        QTest::newRow("full stop is literal")
            << "." << QStringLiteral("") << QStringList { QStringLiteral("O.Neil") };
        QTest::newRow("asterisk is literal")
            << "a*" << QStringLiteral("") << QStringList { QStringLiteral("Ma*x") };
        QTest::newRow("no match") << "zz"
                                  << "" << QStringList {};
        // The exact text "All Units" switches the unit filter off.
        QTest::newRow("All Units") << ""
                                   << "All Units" << all;
        // "Unit 1" keeps Smith (Unit 1) and SMIRNOV (Unit 10) but not Kay, whose unit is "unit 1".
        QTest::newRow("unit is a case-sensitive substring")
            << "" << QStringLiteral("Unit 1")
            << QStringList { QStringLiteral("Smith"), QStringLiteral("SMIRNOV") };
        // The lower-case text is compared as an ordinary unit name, and no row's unit contains it.
        QTest::newRow("all units in lower case is a unit") << ""
                                                           << "all units" << QStringList {};
        // "2 North" is a substring of "12 North", so Lee12 is kept along with Jones.
        QTest::newRow("2 North also keeps 12 North")
            << "" << QStringLiteral("2 North")
            << QStringList { QStringLiteral("Jones"), QStringLiteral("Lee12") };
        QTest::newRow("search and unit")
            << "smi" << QStringLiteral("Unit 10") << QStringList { QStringLiteral("SMIRNOV") };
        // Jones is in "2 North", so the unit excludes the only name match.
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
        // The unit is stored first, and setFilterRegExp on the next line applies both.
        proxy.setFilterUnit(unit);
        proxy.setFilterRegExp(searchText(search));
        QCOMPARE(column(proxy, 0), names);
        // Expected true exactly when the stored unit would let "Unit 10" through. That holds for
        // empty, "All Units", "Unit 1" (a substring) and "Unit 10". It is false for "2 North" and
        // for "all units".
        QCOMPARE(proxy.checkUnitAvailable(QStringLiteral("Unit 10")),
            unit.isEmpty() || unit == QStringLiteral("All Units") || unit == QStringLiteral("Unit 1")
                || unit == QStringLiteral("Unit 10"));
    }

    // Setters store; the next filter text applies them.
    void settersOnlyStore()
    {
        ResidentModel residents;
        residents.updateModel(filterResidents());
        ResidentSortFilterProxyModel residentProxy;
        residentProxy.setSourceModel(&residents);
        // No filter is set yet, so all seven source rows show.
        QCOMPARE(residentProxy.rowCount(), 7);
        residentProxy.setFilterUnit(QStringLiteral("Unit 2"));
        // Storing a unit alone does not refilter.
        QCOMPARE(residentProxy.rowCount(), 7);
        residentProxy.setFilterRegExp(searchText(QString()));
        QCOMPARE(
            column(residentProxy, 0), (QStringList { QStringLiteral("O.Neil"), QStringLiteral("Ma*x") }));

        AdmissionModel books;
        books.appendRows({ book(QStringLiteral("B1"), QStringLiteral("1"), true),
            book(QStringLiteral("B2"), QStringLiteral("0"), false) });
        AdmissionSortFilterProxyModel bookProxy;
        bookProxy.setSourceModel(&books);
        QCOMPARE(bookProxy.rowCount(), 2);
        bookProxy.showDesyncedOnly(true);
        bookProxy.setFilterItem(QStringLiteral("0"));
        // Both flags are stored but not yet applied.
        QCOMPARE(bookProxy.rowCount(), 2);
        bookProxy.setFilterRegExp(searchText(QString()));
        // B2 is the only book that is completed ("0") and desynced (sync false).
        QCOMPARE(column(bookProxy, 0), (QStringList { QStringLiteral("B2") }));

        ViewerModel viewer;
        viewer.appendRows({ viewerPage(QStringLiteral("v1"), QStringLiteral("Ann"), QStringLiteral("1-1"),
                                QStringLiteral("Unit 1"), false, true),
            viewerPage(QStringLiteral("v2"), QStringLiteral(""), QStringLiteral("5-2"), QStringLiteral(""),
                true, false) });
        // The prescription proxy here sits over the viewer model.
        PrescriptionSortFilterProxyModel viewerProxy;
        viewerProxy.setSourceModel(&viewer);
        QCOMPARE(viewerProxy.rowCount(), 2);
        viewerProxy.showDesyncedOnly(true);
        viewerProxy.setFilteredOrders(QStringLiteral("PRESCRIPTION"));
        viewerProxy.setFilterUnit(QStringLiteral("Unit 1"));
        // filterunit() returns the stored value even before any filter text applies it.
        QCOMPARE(viewerProxy.filterunit(), QStringLiteral("Unit 1"));
        QCOMPARE(viewerProxy.rowCount(), 2);
        viewerProxy.setFilterUnit(QString());
        viewerProxy.setFilterRegExp(searchText(QString()));
        // The stored PRESCRIPTION and desynced-only settings now apply: v1 is synced and v2 is an
        // admission, so no row remains.
        QCOMPARE(viewerProxy.rowCount(), 0);
        viewerProxy.setFilteredOrders(QStringLiteral("ADMISSION"));
        // Changing the category without new filter text leaves the old result.
        QCOMPARE(viewerProxy.rowCount(), 0);
        viewerProxy.setFilterRegExp(searchText(QString()));
        // Reapplying the filter text with ADMISSION keeps v2, the desynced admission page.
        QCOMPARE(column(viewerProxy, viewerKey), (QStringList { QStringLiteral("v2") }));
    }

    void residentSort_data()
    {
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<QStringList>("order");
        // Source order of the five residents, written as name/room codes.
        const QStringList source { QStringLiteral("Carl/9"), QStringLiteral("anna/10"),
            QStringLiteral("Bob/2A"), QStringLiteral("Dave/2"), QStringLiteral("Bob/30") };
        // Comparison by character code puts upper case before lower case, so "anna" comes last.
        // The two Bobs keep source order: 2A, then 30.
        QTest::newRow("Name (A-Z)") << "Name (A-Z)"
                                    << QStringList { QStringLiteral("Bob/2A"), QStringLiteral("Bob/30"),
                                           QStringLiteral("Carl/9"), QStringLiteral("Dave/2"),
                                           QStringLiteral("anna/10") };
        // Reversed by name, yet equal names still keep source order: Bob/2A before Bob/30.
        QTest::newRow("Name (Z-A)") << "Name (Z-A)"
                                    << QStringList { QStringLiteral("anna/10"), QStringLiteral("Dave/2"),
                                           QStringLiteral("Carl/9"), QStringLiteral("Bob/2A"),
                                           QStringLiteral("Bob/30") };
        // Rooms compare as text, character by character: "10" < "2" < "2A" < "30" < "9".
        QTest::newRow("Room# (0-9)") << "Room# (0-9)"
                                     << QStringList { QStringLiteral("anna/10"), QStringLiteral("Dave/2"),
                                            QStringLiteral("Bob/2A"), QStringLiteral("Bob/30"),
                                            QStringLiteral("Carl/9") };
        // The reverse of the text order of rooms.
        QTest::newRow("Room# (9-0)") << "Room# (9-0)"
                                     << QStringList { QStringLiteral("Carl/9"), QStringLiteral("Bob/30"),
                                            QStringLiteral("Bob/2A"), QStringLiteral("Dave/2"),
                                            QStringLiteral("anna/10") };
        QTest::newRow("Default") << "Default" << source;
        // Criteria match exactly, so this text counts as unknown and gives source order.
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
        model.updateModel({ resident(QStringLiteral("Carl"), QStringLiteral("9")),
            resident(QStringLiteral("anna"), QStringLiteral("10")),
            resident(QStringLiteral("Bob"), QStringLiteral("2A")),
            resident(QStringLiteral("Dave"), QStringLiteral("2")),
            resident(QStringLiteral("Bob"), QStringLiteral("30")) });
        ResidentSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        // A non-default order is set first so that "Default" and unknown rows prove the proxy goes
        // back to source order. The log capture starts only after this call.
        proxy.setSortOrder(QStringLiteral("Room# (9-0)"));
        LogCapture log;
        proxy.setSortOrder(criteria);
        QCOMPARE(column(proxy, residentCode), order);
        // Each setSortOrder call logs the message exactly once, including for unknown criteria.
        QCOMPARE(log.count(QtInfoMsg, QStringLiteral("resident sorting changed from proxy model")), 1);
    }

    void roomsSortAsText()
    {
        ResidentModel model;
        model.updateModel({ resident(QStringLiteral("a"), QStringLiteral("9")),
            resident(QStringLiteral("b"), QStringLiteral("10")),
            resident(QStringLiteral("c"), QStringLiteral("2A")),
            resident(QStringLiteral("d"), QStringLiteral("2")) });
        ResidentSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        proxy.setSortOrder(QStringLiteral("Room# (0-9)"));
        // Column 2 holds the room. Rooms sort as text, so "10" comes before "2" and "2A" before
        // "9".
        QCOMPARE(column(proxy, 2),
            (QStringList {
                QStringLiteral("10"), QStringLiteral("2"), QStringLiteral("2A"), QStringLiteral("9") }));
    }

    void admissionFilter_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("desyncedOnly");
        QTest::addColumn<QStringList>("books");
        const QStringList all { QStringLiteral("BK-100"), QStringLiteral("BK-101"), QStringLiteral("bk-200"),
            QStringLiteral("BK-201") };
        QTest::newRow("nothing set") << ""
                                     << "" << false << all;
        // Case-insensitive match on the book id picks bk-200 and BK-201.
        QTest::newRow("book id, any case")
            << "bk-2" << QStringLiteral("") << false
            << QStringList { QStringLiteral("bk-200"), QStringLiteral("BK-201") };
        QTest::newRow("drafts") << "" << QStringLiteral("1") << false
                                << QStringList { QStringLiteral("BK-100"), QStringLiteral("bk-200") };
        QTest::newRow("completed") << "" << QStringLiteral("0") << false
                                   << QStringList { QStringLiteral("BK-101"), QStringLiteral("BK-201") };
        // Like "All Units", only this exact text turns the item filter off.
        QTest::newRow("All Items") << ""
                                   << "All Items" << false << all;
        // The lower-case text is compared as an item value, and no book's isDraft equals it.
        QTest::newRow("all items in lower case is an item") << ""
                                                            << "all items" << false << QStringList {};
        // Keeps only the books with sync false.
        QTest::newRow("desynced only") << "" << QStringLiteral("") << true
                                       << QStringList { QStringLiteral("bk-200"), QStringLiteral("BK-201") };
        QTest::newRow("desynced drafts")
            << "" << QStringLiteral("1") << true << QStringList { QStringLiteral("bk-200") };
        // "100" matches BK-100, which is a draft, so item "0" removes it.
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
        model.appendRows({ book(QStringLiteral("BK-100"), QStringLiteral("1"), true),
            book(QStringLiteral("BK-101"), QStringLiteral("0"), true),
            book(QStringLiteral("bk-200"), QStringLiteral("1"), false),
            book(QStringLiteral("BK-201"), QStringLiteral("0"), false) });
        AdmissionSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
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
        // Without any setSortOrder call the proxy sorts ascending by code: LU100 (2), LU100 (4),
        // LU150 (3), LU200 (1). The tie between 2 and 4 keeps source order.
        QTest::newRow("ascending from construction")
            << QStringLiteral("") << false
            << QStringList { QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("3"),
                   QStringLiteral("1") };
        // Descending: LU200 (1), LU150 (3), then the tied LU100 rows in source order, 2 before 4.
        QTest::newRow("descending, equal codes keep order")
            << QStringLiteral("") << true
            << QStringList { QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2"),
                   QStringLiteral("4") };
        // "pain" matches the descriptions of 1 and 2 regardless of case, then sorts by code: LU100
        // (2) before LU200 (1).
        QTest::newRow("description") << QStringLiteral("pain") << false
                                     << QStringList { QStringLiteral("2"), QStringLiteral("1") };
        // "lu1" matches codes LU100, LU150 and LU100, but not LU200.
        QTest::newRow("code") << QStringLiteral(
            "lu1") << false << QStringList { QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("3") };
        QTest::newRow("code descending") << QStringLiteral(
            "lu1") << true << QStringList { QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("4") };
        QTest::newRow("no match") << "xyz" << false << QStringList {};
    }

    // The proxy exists before its source, as in the application, and sorts once bound.
    void luCodes()
    {
        QFETCH(QString, search);
        QFETCH(bool, descending);
        QFETCH(QStringList, ids);
        // Constructed before the model, so the sort must take effect when setSourceModel binds it.
        LUSortFilterProxyModel proxy;
        LUModel model;
        model.appendRows({ luCode(QStringLiteral("1"), QStringLiteral("LU200"), QStringLiteral("Pain")),
            luCode(QStringLiteral("2"), QStringLiteral("LU100"), QStringLiteral("Chronic pain in the back")),
            luCode(QStringLiteral("3"), QStringLiteral("LU150"), QStringLiteral("Nausea")),
            luCode(QStringLiteral("4"), QStringLiteral("LU100"), QStringLiteral("Same code as two")) });
        proxy.setSourceModel(&model);
        // true selects descending. The ascending rows never call it, which relies on the proxy's
        // own default.
        if (descending)
            proxy.setSortOrder(true);
        // Applied last, after the sort order, as in the other tests.
        proxy.setFilterRegExp(searchText(search));
        QCOMPARE(column(proxy, 0), ids);
    }

    void prescriptionProxy_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("desyncedOnly");
        QTest::addColumn<QStringList>("pages");
        const QStringList viewer { QStringLiteral("v1"), QStringLiteral("v2"), QStringLiteral("v3"),
            QStringLiteral("v4"), QStringLiteral("v5") };
        // addRow formats the row name as "source: name", so a viewer row and a binder row with the
        // same name stay distinct.
        const auto row = [](const char *name, const char *source, const char *search, const char *unit,
                             const char *category, bool desyncedOnly, const QStringList &pages) {
            QTest::addRow("%s: %s", source, name)
                << source << search << unit << category << desyncedOnly << pages;
        };
        row("nothing set", "viewer", "", "", "", false, viewer);
        row("patient name", "viewer", "ann", "", "", false, { QStringLiteral("v1") });
        // "1-" matches page addresses 1-1 and 1-3 only.
        row("page address", "viewer", "1-", "", "", false, { QStringLiteral("v1"), QStringLiteral("v3") });
        // Case-sensitive substring: "Unit 1" keeps v1 and v3 (Unit 10) but not v5 (unit 1).
        row("unit substring", "viewer", "", "Unit 1", "", false,
            { QStringLiteral("v1"), QStringLiteral("v3") });
        row("All Units", "viewer", "", "All Units", "", false, viewer);
        // Only the exact text "ADMISSION" selects the admission pages. Any other category text
        // keeps the non-admission pages, as the next two rows show.
        row("ADMISSION", "viewer", "", "", "ADMISSION", false,
            { QStringLiteral("v2"), QStringLiteral("v4") });
        row("PRESCRIPTION", "viewer", "", "", "PRESCRIPTION", false,
            { QStringLiteral("v1"), QStringLiteral("v3"), QStringLiteral("v5") });
        row("admission in lower case", "viewer", "", "", "admission", false,
            { QStringLiteral("v1"), QStringLiteral("v3"), QStringLiteral("v5") });
        // Keeps the pages with sync false: v3, v4 and v5.
        row("desynced only", "viewer", "", "", "", true,
            { QStringLiteral("v3"), QStringLiteral("v4"), QStringLiteral("v5") });
        row("archived admissions", "viewer", "", "", "ADMISSION", true, { QStringLiteral("v4") });
        row("archived prescriptions", "viewer", "", "", "PRESCRIPTION", true,
            { QStringLiteral("v3"), QStringLiteral("v5") });
        // Only v3 passes all four: its name contains "bob", its unit "Unit 10" contains "Unit 1",
        // it is a prescription page, and it is desynced.
        row("everything together", "viewer", "bob", "Unit 1", "PRESCRIPTION", true, { QStringLiteral("v3") });
        // The admission tab searches by book: its number or its id finds the book's pages; the book
        // fields of a prescription page are not searched.
        row("book number", "viewer", "42", "", "ADMISSION", true, { QStringLiteral("v4") });
        // "bk-77" also occurs in v3's BK-7700, yet only v2, an admission page, is returned.
        row("book id", "viewer", "bk-77", "", "", false, { QStringLiteral("v2") });
        // Over the binder prescription list the proxy's columns name other fields or none.
        row("nothing set", "binder", "", "", "", false, { QStringLiteral("p1"), QStringLiteral("p2") });
        // Over the binder list the ADMISSION category keeps no page.
        row("ADMISSION hides every page", "binder", "", "", "ADMISSION", false, {});
        row("other category keeps every page", "binder", "", "", "PRESCRIPTION", false,
            { QStringLiteral("p1"), QStringLiteral("p2") });
        row("desynced only changes nothing", "binder", "", "", "", true,
            { QStringLiteral("p1"), QStringLiteral("p2") });
        // Only p2's metadata has unit_name "West". Both pages have the unit field "West", yet p1
        // is dropped.
        row("unit found in the metadata", "binder", "", "West", "", false, { QStringLiteral("p2") });
        // Case-insensitive: "BOB" finds p2's patient name "Bob".
        row("search", "binder", "BOB", "", "", false, { QStringLiteral("p2") });
        row("no book fields over the binder list", "binder", "true", "", "", false, {});
    }

    void prescriptionProxy()
    {
        QFETCH(QString, source);
        QFETCH(QString, search);
        QFETCH(QString, unit);
        QFETCH(QString, category);
        QFETCH(bool, desyncedOnly);
        QFETCH(QStringList, pages);
        QVector<ViewerModelItem> rows { viewerPage(QStringLiteral("v1"), QStringLiteral("Ann Smith"),
                                            QStringLiteral("1-1"), QStringLiteral("Unit 1"), false, true),
            viewerPage(QStringLiteral("v2"), QStringLiteral(""), QStringLiteral("5-2"), QStringLiteral(""),
                true, true),
            viewerPage(QStringLiteral("v3"), QStringLiteral("Bob Jones"), QStringLiteral("1-3"),
                QStringLiteral("Unit 10"), false, false),
            viewerPage(QStringLiteral("v4"), QStringLiteral(""), QStringLiteral("7-1"), QStringLiteral(""),
                true, false),
            viewerPage(QStringLiteral("v5"), QStringLiteral("Cy Ames"), QStringLiteral("2-4"),
                QStringLiteral("unit 1"), false, false) };
        // Book fields are set only on v2, v3 and v4. v3 is a prescription page with a book id,
        // which lets the book search rows show that the book fields of prescription pages are
        // skipped.
        rows[1].bookNo = QStringLiteral("41");
        rows[1].bookId = QStringLiteral("BK-7731");
        rows[2].bookId = QStringLiteral("BK-7700");
        rows[3].bookNo = QStringLiteral("42");
        rows[3].bookId = QStringLiteral("BK-9120");
        ViewerModel viewer;
        viewer.appendRows(rows);
        // Binder pages come from the server; their unit field is not what the proxy reads.
        PrescriptionModel binder;
        PrescriptionModelItem ann;
        ann.patientName = QStringLiteral("Ann");
        ann.pageInfoCOde = QStringLiteral("p1");
        ann.pageAddress = QStringLiteral("1-1");
        ann.unit = QStringLiteral("West");
        // Metadata is a JSON text whose unit_name key carries the unit seen by the unit filter.
        ann.metaData = QStringLiteral("{\"unit_name\":\"Unit 1\"}");
        ann.sync = true;
        // bob copies ann, so only the name, key and metadata differ between the two pages.
        PrescriptionModelItem bob = ann;
        bob.patientName = QStringLiteral("Bob");
        bob.pageInfoCOde = QStringLiteral("p2");
        bob.metaData = QStringLiteral("{\"unit_name\":\"West\"}");
        binder.appendRows({ ann, bob });

        PrescriptionSortFilterProxyModel proxy;
        // The cast gives both branches of the conditional operator a common pointer type.
        proxy.setSourceModel(
            source == QLatin1String("viewer") ? static_cast<QAbstractItemModel *>(&viewer) : &binder);
        proxy.setFilterUnit(unit);
        proxy.setFilteredOrders(category);
        proxy.showDesyncedOnly(desyncedOnly);
        // The filter text comes last so that it applies all three stored settings.
        proxy.setFilterRegExp(searchText(search));
        // Column 2 is pageInfoCOde in both models.
        QCOMPARE(column(proxy, viewerKey), pages);
    }

    // A sorted, filtered proxy follows every change of its model and keeps Qt's model contract.
    void proxyOverChangingModel()
    {
        ResidentModel model;
        ResidentSortFilterProxyModel proxy;
        // The testers are attached before binding, so they check every signal from the start. The
        // QtTest mode turns contract breaches into test failures.
        QAbstractItemModelTester modelTester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        proxy.setSourceModel(&model);
        // The sort, unit and search are set while the model is still empty, and later updates must
        // respect them.
        proxy.setSortOrder(QStringLiteral("Name (Z-A)"));
        proxy.setFilterUnit(QStringLiteral("East"));
        proxy.setFilterRegExp(searchText(QStringLiteral("a")));

        model.updateModel({ resident(QStringLiteral("Anna"), QStringLiteral("1"), QStringLiteral("East")),
            resident(QStringLiteral("Carl"), QStringLiteral("2"), QStringLiteral("East")),
            resident(QStringLiteral("Bea"), QStringLiteral("3"), QStringLiteral("West")) });
        // Anna and Carl are in East and contain "a". Bea is in West. Sorted Z-A this gives Carl,
        // then Anna.
        QCOMPARE(column(proxy, 0), (QStringList { QStringLiteral("Carl"), QStringLiteral("Anna") }));
        model.updateModel({ resident(QStringLiteral("Dana"), QStringLiteral("4"), QStringLiteral("East")),
            resident(QStringLiteral("Bob"), QStringLiteral("5"), QStringLiteral("East")),
            resident(QStringLiteral("Kara"), QStringLiteral("6"), QStringLiteral("East")),
            resident(QStringLiteral("Axel"), QStringLiteral("7"), QStringLiteral("East")),
            resident(QStringLiteral("Zed"), QStringLiteral("8"), QStringLiteral("East")) });
        // Dana, Kara and Axel contain "a" (Axel through case-insensitive "A"). Bob and Zed do not.
        QCOMPARE(column(proxy, 0),
            (QStringList { QStringLiteral("Kara"), QStringLiteral("Dana"), QStringLiteral("Axel") }));
        model.updateModel({ resident(QStringLiteral("Mia"), QStringLiteral("9"), QStringLiteral("East")),
            resident(QStringLiteral("Lars"), QStringLiteral("10"), QStringLiteral("East")) });
        QCOMPARE(column(proxy, 0), (QStringList { QStringLiteral("Mia"), QStringLiteral("Lars") }));
        model.updateModel({ resident(QStringLiteral("Ola"), QStringLiteral("11"), QStringLiteral("East")),
            resident(QStringLiteral("Pam"), QStringLiteral("12"), QStringLiteral("North East")) });
        // "North East" contains "East", so Pam passes the substring unit filter.
        QCOMPARE(column(proxy, 0), (QStringList { QStringLiteral("Pam"), QStringLiteral("Ola") }));
        model.appendRow(resident(QStringLiteral("Xia"), QStringLiteral("13"), QStringLiteral("East")));
        // Removes Ola at source row 0. The proxy must map the removal and keep Xia in sorted
        // position.
        model.removeRows(0, 1);
        QCOMPARE(column(proxy, 0), (QStringList { QStringLiteral("Xia"), QStringLiteral("Pam") }));
        model.clear();
        // clear() must empty the proxy too.
        QCOMPARE(proxy.rowCount(), 0);
        model.appendRows({ resident(QStringLiteral("Ava"), QStringLiteral("14"), QStringLiteral("East")),
            resident(QStringLiteral("Iva"), QStringLiteral("15"), QStringLiteral("West")) });
        // Iva is dropped by the unit filter.
        QCOMPARE(column(proxy, 0), (QStringList { QStringLiteral("Ava") }));

        // Binding the model again keeps the filter state and the sort.
        model.appendRow(resident(QStringLiteral("Uma"), QStringLiteral("16"), QStringLiteral("East")));
        // setSourceModel with the same model resets the proxy. The result shows that the unit,
        // search and Z-A sort survive, with Uma placed before Ava.
        proxy.setSourceModel(&model);
        QCOMPARE(column(proxy, 0), (QStringList { QStringLiteral("Uma"), QStringLiteral("Ava") }));
    }

    // The viewer's archived orders are replaced by a removal by key and a prepend.
    void viewerArchivedOrderReplaced()
    {
        ViewerModel model;
        PrescriptionSortFilterProxyModel proxy;
        QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        proxy.setSourceModel(&model);
        // Desync-only is stored and then applied by the empty filter text on the next line.
        proxy.showDesyncedOnly(true);
        proxy.setFilterRegExp(searchText(QString()));
        model.appendRows({ viewerPage(QStringLiteral("s1"), QStringLiteral("Ann"), QStringLiteral("1-1"),
                               QStringLiteral("Unit 1"), false, true),
            viewerPage(QStringLiteral("a1"), QStringLiteral("Bob"), QStringLiteral("1-2"),
                QStringLiteral("Unit 1"), false, false) });
        // s1 is synced, so only a1 shows.
        QCOMPARE(column(proxy, viewerKey), (QStringList { QStringLiteral("a1") }));
        // Removes the row whose pageInfoCOde equals the key, here the one a1 row.
        model.removePrescriptionRowWithKey(QStringLiteral("a1"));
        model.prependRow(viewerPage(QStringLiteral("a1"), QStringLiteral("Bob"), QStringLiteral("1-2"),
            QStringLiteral("Unit 1"), false, false));
        model.prependRow(viewerPage(QStringLiteral("a2"), QStringLiteral("Cy"), QStringLiteral("1-3"),
            QStringLiteral("Unit 1"), false, false));
        // No sort is set, so the proxy keeps model order. s1 stays hidden.
        QCOMPARE(column(proxy, viewerKey), (QStringList { QStringLiteral("a2"), QStringLiteral("a1") }));
        // prependRow inserts at the top, so the last row prepended comes first and s1 ends up
        // last.
        QCOMPARE(column(model, viewerKey),
            (QStringList { QStringLiteral("a2"), QStringLiteral("a1"), QStringLiteral("s1") }));
    }

    // The facade reads the first resident's code from the proxy, in its current order and filter.
    void firstResidentCode()
    {
        ResidentModel model;
        model.updateModel(filterResidents());
        ResidentSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        // With A-Z by character code, "Jones" sorts ahead of the other matches of "o", such as
        // "O.Neil" and "SMIRNOV".
        proxy.setSortOrder(QStringLiteral("Name (A-Z)"));
        proxy.setFilterRegExp(searchText(QStringLiteral("o")));
        QCOMPARE(proxy.index(0, residentCode).data().toString(), QStringLiteral("Jones/12"));
        // The same code is reachable from column 0 through role Qt::UserRole + 1 + residentCode.
        QCOMPARE(
            proxy.index(0, 0).data(Qt::UserRole + 1 + residentCode).toString(), QStringLiteral("Jones/12"));
    }
};

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestProxies)
#include "tst_proxies.moc"
