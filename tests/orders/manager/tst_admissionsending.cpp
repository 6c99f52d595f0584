// Saving and sending admission books against the stand-in care server: the book file,
// the merge with a stored copy, the form of each page, the outcome of a book and its resend.
#include "admissionbook.h"
#include "epaperstats.h"
#include "fakecareserver.h"
#include "filebytes.h"
#include "filemanager.h"
#include "orderstestenv.h"
#include "queuedspy.h"
#include "transactionmanager.h"
#include "vocabulary.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace {

using Response = FakeCareServer::Response;
const QString kConnected = QStringLiteral("Internet is Connected");

// Keeps the order of the body items, duplicates included, so comparing the result with a list
// checks both which form fields were sent and the order they were sent in.
QStringList keys(const FakeCareServer::Items &items)
{
    QStringList names;
    for (const auto &item : items)
        names << item.first;
    return names;
}

// Gives one value per request, in the order the server received the requests, so the list has
// exactly as many entries as there are requests even when a request lacks the key.
QStringList bodyValues(const QList<FakeCareServer::Request> &requests, const QString &key)
{
    QStringList values;
    for (const FakeCareServer::Request &request : requests)
        values << request.bodyItem(key);
    return values;
}

// page_no is read as a JSON number; a missing or non-numeric value, such as the string "3",
// becomes -1.
QList<int> pageNumbers(const QJsonArray &pages)
{
    QList<int> numbers;
    for (const QJsonValue &page : pages)
        numbers << page.toObject().value(QStringLiteral("page_no")).toInt(-1);
    return numbers;
}

} // namespace

// init builds a new environment, server and manager for each test, and cleanup deletes them, so
// stored book files and queued server replies do not carry over from one test to the next.
class TestAdmissionSending : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void draftBookOfTwoPages();
    void merge_data();
    void merge();
    void onlyPagesWithInkOrAddress_data();
    void onlyPagesWithInkOrAddress();
    void pageForm_data();
    void pageForm();
    void bookWithoutNumber();
    void outcomeOfABook_data();
    void outcomeOfABook();
    void twoSendsOfOneBook();
    void endOfABookLeavesOpenBookAlone();
    void bookWithNothingToSend();
    void bookSavedWithoutServerAddress();
    void bookThatCannotBeWrittenStaysOpen();
    void bookWhoseInkWasNotCommittedIsSentLater();
    void printCopyOnJpegForm();
    void unsafeBookNumbers_data();
    void unsafeBookNumbers();

private:
    // Book files and page ink files share this folder; no separator is added, so the path is right
    // only if dataDir() already ends with one.
    QString folder() const { return m_env->dataDir() + QStringLiteral("admissionOrders"); }
    QString bookFile(const QString &bookNo) const
    {
        // For example, book B1 maps to <folder>/B1.ajbin; an empty number would give the hidden
        // name ".ajbin".
        return folder() + QLatin1Char('/') + bookNo + QStringLiteral(".ajbin");
    }
    QString bookNo() const
    {
        // Reads the cover of the book open in the manager; a successful send empties that cover,
        // so tests call this before sendAdmissionBook.
        return m_manager->admissionBookCover().value(QStringLiteral("book_no")).toString();
    }
    // Draws one pen stroke starting at height y: a press, a move through imageAreaClicked, and a
    // release, each 80 px to the right and 30 px below the one before.
    void write(int y);
    // A new book whose pages get ink where asked; the working ink of each page, as written.
    QList<QByteArray> newBook(const QList<bool> &ink, const QString &versionCode = QStringLiteral("V1"));
    // Waits until n more replies have been judged, counting each ONLINE or OFFLINE state change
    // after the ones earlier waits already used.
    bool waitForReplies(int n);
    QJsonObject loadBook(const QString &bookNo) const { return AdmissionBook::load(bookFile(bookNo)); }

    OrdersTestEnv *m_env = nullptr;
    FakeCareServer *m_server = nullptr;
    TransactionManager *m_manager = nullptr;
    // Records every changeInternetState emission; waitForReplies counts replies from it.
    QSignalSpy *m_states = nullptr;
    // The number of ONLINE/OFFLINE states already used by earlier waits; init resets it for each
    // test.
    int m_judged = 0;
};

// The order matters: the server has to be started before the settings are written, because
// MOBILE_URL takes its url, and the manager is built after the settings exist.
void TestAdmissionSending::init()
{
    m_env = new OrdersTestEnv;
    QVERIFY(m_env->isValid());
    m_server = new FakeCareServer;
    QVERIFY(m_server->start());
    // Any createOrder request without a queued response is accepted, unless a test changes this
    // default.
    m_server->setDefaultResponse(Response::accepted());
    // draftBookOfTwoPages expects these values back unchanged in the sent form, including the
    // space in "F 1" and the slash in "U/7".
    const QList<QPair<SettingsKeys, QString>> settings { { MOBILE_URL, m_server->url().toString() },
        { USER_CODE, QStringLiteral("U42") }, { FACILITY_CODE, QStringLiteral("F 1") },
        { ROLE_TYPE, QStringLiteral("N") }, { UNIT_CODE, QStringLiteral("U/7") },
        { MACHINE_ID, QStringLiteral("M9") } };
    for (const auto &setting : settings)
        m_env->setSetting(SETTINGS_KEYS_TO_STR.value(setting.first), setting.second);
    m_manager = new TransactionManager(m_env->dataDir());
    m_manager->setImgDimension(0.51282054f, 0.49786323f);
    // Every test starts from the connected state.
    m_manager->setLastInternetDown(kConnected);
    // Because the spy is created after setLastInternetDown, any signal that call emits is not
    // counted as a reply.
    m_states = new QSignalSpy(m_manager, &TransactionManager::changeInternetState);
    m_judged = 0;
}

void TestAdmissionSending::cleanup()
{
    // Deletes in the reverse order of creation, so the spy goes before the manager it watches and
    // the manager goes before the server and environment it uses.
    delete m_states;
    delete m_manager;
    delete m_server;
    delete m_env;
}

void TestAdmissionSending::write(int y)
{
    m_manager->epaper_tablet_event(QPoint(100, y), QEvent::TabletPress);
    m_manager->imageAreaClicked(QPoint(180, y + 30), QEvent::TabletMove);
    m_manager->epaper_tablet_event(QPoint(260, y + 60), QEvent::TabletRelease);
}

// Only the first navigation passes true as its last argument, and that call uses versionCode and
// paper P1; later pages use V2/P2 with i-1 as the previous index. endOfABookLeavesOpenBookAlone
// depends on each call producing a book with its own number.
QList<QByteArray> TestAdmissionSending::newBook(const QList<bool> &ink, const QString &versionCode)
{
    QList<QByteArray> written;
    for (int i = 0; i < ink.size(); ++i) {
        m_manager->admissionBookNavigate(i == 0 ? versionCode : QStringLiteral("V2"),
            i == 0 ? QStringLiteral("P1") : QStringLiteral("P2"), i == 0 ? 0 : i - 1, i, i == 0);
        // Strokes are placed lower on each page: y is 100 on page 0, 150 on page 1 and 200 on page
        // 2.
        if (ink.at(i))
            write(100 + 50 * i);
        // The working ink is read right after writing, so the returned bytes are exactly what the
        // test later expects in the committed ink and in file_data.
        written << readFileBytes(m_manager->admissionBookPages()
                                     .at(i)
                                     .toObject()
                                     .value(QStringLiteral("operating_ink_File"))
                                     .toString());
    }
    return written;
}

bool TestAdmissionSending::waitForReplies(int n)
{
    // Counts the whole spy again on each poll, so states that arrived during an earlier wait are
    // included and are removed only by the m_judged offset.
    auto judged = [this]() {
        int count = 0;
        for (const QList<QVariant> &state : *m_states)
            count += (state.at(0).toInt() == ONLINE || state.at(0).toInt() == OFFLINE) ? 1 : 0;
        return count;
    };
    // For example, if 2 replies are already judged and n is 1, the target is 3.
    const int target = m_judged + n;
    QElapsedTimer timer;
    timer.start();
    // Polls in 50 ms steps for at most 10 s.
    while (judged() < target && timer.elapsed() < 10000)
        m_states->wait(50);
    // m_judged is updated even on timeout, and the function succeeds only on an exact match: with
    // a target of 3 and 4 states seen, it returns false, and the next wait counts from 4.
    m_judged = judged();
    return m_judged == target;
}

void TestAdmissionSending::draftBookOfTwoPages()
{
    // The form checked below expects battery_health "87" when this statistic holds "187".
    epaper_stats->setValue(STATISTICS_KEYS_TO_STR.value(BATTERY_HEALTH), QStringLiteral("187"));
    // The 100 ms delay lets the synchronous checks that follow sendAdmissionBook run before any
    // reply is handled.
    m_server->setDefaultResponse(Response::accepted().delayed(100));
    QSignalSpy success(m_manager, &TransactionManager::transactionSuccess);
    QSignalSpy editor(m_manager, &TransactionManager::admissionOrderResponseHasError);
    QList<int> judgedAtRequest;
    // Records how many ONLINE states had arrived when each request came in; the result 0 then 1
    // shows that the second page was sent only after the first page's reply was judged.
    connect(m_server, &FakeCareServer::requestReceived, this, [&]() {
        int judged = 0;
        for (const QList<QVariant> &state : *m_states)
            judged += state.at(0).toInt() == ONLINE ? 1 : 0;
        judgedAtRequest << judged;
    });

    const QList<QByteArray> ink = newBook({ true, true });
    const QString number = bookNo();
    const QJsonArray pages = m_manager->admissionBookPages();
    // The arguments are is_draft "1" and force_Send false (the cover below shows both); the last
    // false means no print copy.
    m_manager->sendAdmissionBook(QStringLiteral("1"), false, false);

    // The book file is written, locked, before any reply.
    QVERIFY(m_manager->admissionBookCover().isEmpty());
    QVERIFY(m_manager->admissionBookPages().isEmpty());
    const QJsonObject book = loadBook(number);
    const QJsonObject cover = book.value(QStringLiteral("bookCover")).toObject();
    QCOMPARE(cover.value(QStringLiteral("book_no")).toString(), number);
    QCOMPARE(cover.value(QStringLiteral("is_draft")).toString(), QStringLiteral("1"));
    QCOMPARE(cover.value(QStringLiteral("force_Send")), QJsonValue(false));
    QCOMPARE(cover.value(QStringLiteral("book_id")).toString(), QStringLiteral("000000"));
    QVERIFY(QDateTime::fromString(cover.value(QStringLiteral("page_trn_dt")).toString(), TIME_STAMP_FORMAT)
                .isValid());
    // draft_cnt counts the pages kept in the book: here both inked pages.
    QCOMPARE(cover.value(QStringLiteral("draft_cnt")).toString(), QStringLiteral("2"));
    // The stored pages equal the open pages as they were before the send, file paths included.
    QCOMPARE(book.value(QStringLiteral("bookData")).toArray(), pages);
    QVERIFY(TransactionLock::isLocked(bookFile(number)));
    for (int i = 0; i < 2; ++i) {
        const QJsonObject page = pages.at(i).toObject();
        // The working ink has been moved into the committed ink file byte for byte, so the working
        // file no longer exists.
        QVERIFY(!QFile::exists(page.value(QStringLiteral("operating_ink_File")).toString()));
        QCOMPARE(readFileBytes(page.value(QStringLiteral("ink_File")).toString()), ink.at(i));
    }

    QVERIFY(waitForReplies(2));
    QCOMPARE(judgedAtRequest, (QList<int> { 0, 1 })); // one page at a time
    const QList<FakeCareServer::Request> requests = m_server->requests();
    QCOMPARE(requests.size(), 2);
    const QStringList formKeys { QStringLiteral("user_code"), QStringLiteral("facility_code"),
        QStringLiteral("machine_code"), QStringLiteral("role_type"), QStringLiteral("page_address"),
        QStringLiteral("page_info_code"), QStringLiteral("paper_type_code"), QStringLiteral("file_data"),
        QStringLiteral("unit_code"), QStringLiteral("page_trn_dt"), QStringLiteral("battery_health"),
        QStringLiteral("with_patient"), QStringLiteral("metadata"), QStringLiteral("page_no"),
        QStringLiteral("batch_code"), QStringLiteral("doctor_code"), QStringLiteral("is_verbal"),
        QStringLiteral("is_stylus"), QStringLiteral("machine_id"), QStringLiteral("book_no"),
        QStringLiteral("is_draft") };
    for (int i = 0; i < 2; ++i) {
        const FakeCareServer::Request &request = requests.at(i);
        const QJsonObject page = pages.at(i).toObject();
        // The action travels in the query string and the form travels in the body.
        QCOMPARE(request.rawQuery, QByteArray("action=createOrder"));
        // All 21 fields are present, in this fixed order, on every page.
        QCOMPARE(keys(request.bodyItems), formKeys);
        const FakeCareServer::Items expected { { QStringLiteral("user_code"), QStringLiteral("U42") },
            { QStringLiteral("facility_code"), QStringLiteral("F 1") },
            { QStringLiteral("machine_code"), QStringLiteral("4f1c2a7e-test-device") },
            { QStringLiteral("role_type"), QStringLiteral("N") },
            { QStringLiteral("page_address"), QStringLiteral("") },
            { QStringLiteral("page_info_code"), QStringLiteral("") },
            { QStringLiteral("paper_type_code"), i == 0 ? QStringLiteral("P1") : QStringLiteral("P2") },
            { QStringLiteral("file_data"), QString::fromUtf8(ink.at(i).mid(1)) },
            { QStringLiteral("unit_code"), QStringLiteral("U/7") },
            { QStringLiteral("page_trn_dt"), page.value(QStringLiteral("page_trn_dt")).toString() },
            { QStringLiteral("battery_health"), QStringLiteral("87") },
            { QStringLiteral("with_patient"), QStringLiteral("1") },
            { QStringLiteral("metadata"), QStringLiteral("{\"page_no\":%1}").arg(i) },
            { QStringLiteral("page_no"), QString::number(i) },
            { QStringLiteral("batch_code"), QStringLiteral("20210204031414523652") },
            { QStringLiteral("doctor_code"), QStringLiteral("DC2020060808070001") },
            { QStringLiteral("is_verbal"), QStringLiteral("1") },
            { QStringLiteral("is_stylus"), QStringLiteral("1") },
            { QStringLiteral("machine_id"), QStringLiteral("M9") }, { QStringLiteral("book_no"), number },
            { QStringLiteral("is_draft"), QStringLiteral("1") } };
        QCOMPARE(request.bodyItems, expected);
    }
    // Checks the raw body: the metadata JSON is percent-encoded (braces, quotes and colon) and
    // sits between the neighbouring fields.
    QVERIFY(requests.at(1).body.contains("&metadata=%7B%22page_no%22%3A1%7D&page_no=1&"));

    // Only the last page ends the book.
    QCOMPARE(success.size(), 1);
    QCOMPARE(success.first().first().toString(), number);
    QCOMPARE(editor.size(), 1);
    // A fully accepted book tells the editor false exactly once.
    QCOMPARE(editor.first().first().toBool(), false);
    // QTRY is used because the file may be removed after the reply handling returns; the empty
    // folder checked below also shows that the ink files are gone.
    QTRY_VERIFY(!QFile::exists(bookFile(number)));
    QVERIFY(!TransactionLock::isLocked(bookFile(number)));
    QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList());
}

// First row traced: the stored B (page_no 1) and the open B share ink paths, and B appears once,
// with the stored number 1; the result lists C, then B, then A. Second row: the stored number 7 is
// kept even though it lies past the pages present. Third row: a stored page known only by its
// address survives. Fourth row: with no stored copy, the open order B, C is kept.
void TestAdmissionSending::merge_data()
{
    // Pages as "<name>:<page_no>"; a name starting with "x" has no ink file of its own
    // (only a page address).
    QTest::addColumn<QStringList>("open");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QList<int>>("numbers");
    QTest::newRow("stored copy [A, B], open [B', C]")
        << QStringList { QStringLiteral("B:0"), QStringLiteral("C:1") }
        << QStringList { QStringLiteral("A:0"), QStringLiteral("B:1") }
        << QStringList { QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A") }
        << QList<int> { 1, 1, 0 };
    QTest::newRow("stored number past the end")
        << QStringList { QStringLiteral("B:0"), QStringLiteral("C:1") }
        << QStringList { QStringLiteral("B:7") } << QStringList { QStringLiteral("C"), QStringLiteral("B") }
        << QList<int> { 1, 7 };
    QTest::newRow("stored page without ink file")
        << QStringList { QStringLiteral("C:0") } << QStringList { QStringLiteral("x:1") }
        << QStringList { QStringLiteral("C"), QStringLiteral("x") } << QList<int> { 0, 1 };
    QTest::newRow("no stored copy") << QStringList { QStringLiteral("B:0"), QStringLiteral("C:1") }
                                    << QStringList {}
                                    << QStringList { QStringLiteral("B"), QStringLiteral("C") }
                                    << QList<int> { 0, 1 };
}

void TestAdmissionSending::merge()
{
    QFETCH(QStringList, open);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, numbers);
    // Without a server address the book is saved and kept; the file shows the merged book.
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(MOBILE_URL), QString());
    QDir().mkpath(folder());
    // Each page gets book_no B1 and an integer page_no; pages with ink get a .swbin working path
    // that is never created and a .sbin committed file holding ",1 1,2 2".
    auto pageObject = [this](const QString &entry) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0);
        QJsonObject page { { QStringLiteral("book_no"), QStringLiteral("B1") },
            { QStringLiteral("page_no"), entry.section(QLatin1Char(':'), 1).toInt() } };
        if (name.startsWith(QLatin1Char('x'))) {
            page[QStringLiteral("page_address")] = QStringLiteral("ADDR");
        } else {
            page[QStringLiteral("operating_ink_File")]
                = folder() + QLatin1Char('/') + name + QStringLiteral(".swbin");
            page[QStringLiteral("ink_File")] = folder() + QLatin1Char('/') + name + QStringLiteral(".sbin");
            writeFileBytes(folder() + QLatin1Char('/') + name + QStringLiteral(".sbin"), ",1 1,2 2");
        }
        return page;
    };
    QJsonArray storedPages;
    for (const QString &entry : stored)
        storedPages.append(pageObject(entry));
    // No stored file is written for the "no stored copy" row.
    if (!stored.isEmpty())
        QVERIFY(AdmissionBook::save(bookFile(QStringLiteral("B1")),
            QJsonObject { { QStringLiteral("book_no"), QStringLiteral("B1") } }, storedPages));
    QJsonArray openPages;
    for (const QString &entry : open)
        openPages.append(pageObject(entry));
    m_manager->addLegacyPagesToAdmissionBook(QStringLiteral("V1"), QStringLiteral("V2"), QStringLiteral("P1"),
        QStringLiteral("P2"), QStringLiteral("ID1"), openPages);
    // The spy is created after the pages are opened, so it counts only what the send archives.
    QSignalSpy archived(m_manager, &TransactionManager::admissionOrderArchived);
    // is_draft "0" and force_Send true; the cover check below reads force_Send back as true.
    m_manager->sendAdmissionBook(QStringLiteral("0"), true, false);

    const QJsonObject book = loadBook(QStringLiteral("B1"));
    const QJsonArray pages = book.value(QStringLiteral("bookData")).toArray();
    QStringList names;
    for (const QJsonValue &page : pages) {
        const QString ink = page.toObject().value(QStringLiteral("ink_File")).toString();
        // Each page is named by the base name of its committed ink file; a page without one is
        // named "x", matching the data rows.
        names << (ink.isEmpty() ? QStringLiteral("x") : QFileInfo(ink).completeBaseName());
    }
    QCOMPARE(names, expected);
    QCOMPARE(pageNumbers(pages), numbers);
    // draft_cnt equals the number of pages after the merge, for example 3 for C, B, A.
    QCOMPARE(book.value(QStringLiteral("bookCover")).toObject().value(QStringLiteral("draft_cnt")).toString(),
        QString::number(expected.size()));
    QCOMPARE(book.value(QStringLiteral("bookCover")).toObject().value(QStringLiteral("force_Send")),
        QJsonValue(true));
    // The saved book is archived once and left unlocked.
    QCOMPARE(archived.size(), 1);
    QVERIFY(!TransactionLock::isLocked(bookFile(QStringLiteral("B1"))));
}

// Pages with no ink and no address are dropped, and the kept pages keep their original numbers:
// with the middle page empty the sent numbers are 0 and 2, not 0 and 1.
void TestAdmissionSending::onlyPagesWithInkOrAddress_data()
{
    QTest::addColumn<QList<bool>>("ink");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("last page empty") << QList<bool> { true, true, false }
                                     << QStringList { QStringLiteral("0"), QStringLiteral("1") };
    QTest::newRow("middle page empty")
        << QList<bool> { true, false, true } << QStringList { QStringLiteral("0"), QStringLiteral("2") };
    QTest::newRow("one page with ink")
        << QList<bool> { false, true, false } << QStringList { QStringLiteral("1") };
}

void TestAdmissionSending::onlyPagesWithInkOrAddress()
{
    QFETCH(QList<bool>, ink);
    QFETCH(QStringList, sent);
    // The 50 ms delay makes sure the file checks below run before the first reply.
    m_server->setDefaultResponse(Response::accepted().delayed(50));
    QSignalSpy success(m_manager, &TransactionManager::transactionSuccess);
    newBook(ink);
    const QString number = bookNo();
    const QJsonArray pages = m_manager->admissionBookPages();
    m_manager->sendAdmissionBook(QStringLiteral("0"), false, false);

    const QJsonObject book = loadBook(number);
    QCOMPARE(book.value(QStringLiteral("bookCover")).toObject().value(QStringLiteral("draft_cnt")).toString(),
        QString::number(sent.size()));
    // Only the kept pages are stored, so the count equals the number of pages sent.
    QCOMPARE(pageNumbers(book.value(QStringLiteral("bookData")).toArray()).size(), sent.size());
    for (int i = 0; i < pages.size(); ++i) {
        if (!ink.at(i)) // empty ink files go
            QVERIFY(!QFile::exists(
                pages.at(i).toObject().value(QStringLiteral("operating_ink_File")).toString()));
    }
    // The book ends with the reply of its last kept page, and not before.
    for (int i = 0; i < sent.size(); ++i) {
        // Before each reply is judged, no success has been reported; after the last one, exactly
        // one success has been.
        QCOMPARE(success.size(), 0);
        QVERIFY(waitForReplies(1));
    }
    QCOMPARE(bodyValues(m_server->requests(), QStringLiteral("page_no")), sent);
    QCOMPARE(success.size(), 1);
    QTRY_VERIFY(!QFile::exists(bookFile(number)));
}

void TestAdmissionSending::pageForm_data()
{
    QTest::addColumn<QByteArray>("committed"); // "-" for no file
    QTest::addColumn<QByteArray>("working"); // "-" for no file
    QTest::addColumn<QString>("fileData");
    QTest::newRow("working ink after committed ink")
        << QByteArray("5 5,6 6") << QByteArray("10 20") << QStringLiteral("5 5,6 6,10 20");
    QTest::newRow("working ink with its comma")
        << QByteArray("5 5,6 6") << QByteArray(",10 20") << QStringLiteral("5 5,6 6,10 20");
    QTest::newRow("no committed ink") << QByteArray("-") << QByteArray(",10 20") << QStringLiteral("10 20");
    QTest::newRow("empty committed ink") << QByteArray("") << QByteArray("10 20") << QStringLiteral("10 20");
    // With neither file present, the page still goes out, with an empty file_data.
    QTest::newRow("server page without new ink") << QByteArray("-") << QByteArray("-") << QString();
}

// Builds the pages directly and calls startSendingAdmissionBook, so no pen input or open book is
// involved.
void TestAdmissionSending::pageForm()
{
    QFETCH(QByteArray, committed);
    QFETCH(QByteArray, working);
    QFETCH(QString, fileData);
    QDir().mkpath(folder());
    const QString base = folder() + QStringLiteral("/V1_P1_0_2021_02_04_03_14_14");
    if (committed != "-")
        QVERIFY(writeFileBytes(base + QStringLiteral(".sbin"), committed));
    if (working != "-")
        QVERIFY(writeFileBytes(base + QStringLiteral(".swbin"), working));
    // page_no is the string "3" here and the next page's is the number 4; both must reach the form
    // as plain digits. The page's own user_code "U8" replaces the settings' "U42" in the form.
    const QJsonObject page { { QStringLiteral("operating_ink_File"), base + QStringLiteral(".swbin") },
        { QStringLiteral("ink_File"), base + QStringLiteral(".sbin") },
        { QStringLiteral("page_no"), QStringLiteral("3") },
        { QStringLiteral("page_address"), QStringLiteral("B 2/P 9") },
        { QStringLiteral("page_info_code"), QStringLiteral("PIC7") },
        { QStringLiteral("paper_type_code"), QStringLiteral("P1") },
        { QStringLiteral("user_code"), QStringLiteral("U8") } };
    // This second page has no ink files, only an address, and it is still sent.
    const QJsonArray pages { page,
        QJsonObject { { QStringLiteral("page_no"), 4 },
            { QStringLiteral("page_address"), QStringLiteral("B 2/P 10") } } };
    // Taken before the send, this timestamp bounds page_trn_dt from below; comparing strings
    // orders times correctly only if TIME_STAMP_FORMAT sorts like the time it shows.
    const QString before = QDateTime::currentDateTime().toString(TIME_STAMP_FORMAT);
    m_manager->startSendingAdmissionBook(
        QJsonObject { { QStringLiteral("book_no"), QStringLiteral("B5") } }, pages);
    QVERIFY(waitForReplies(2));
    const QList<FakeCareServer::Request> requests = m_server->requests();
    QCOMPARE(requests.first().bodyItem(QStringLiteral("file_data")), fileData);
    QCOMPARE(requests.first().bodyItem(QStringLiteral("page_address")), QStringLiteral("B 2/P 9"));
    QCOMPARE(requests.first().bodyItem(QStringLiteral("page_info_code")), QStringLiteral("PIC7"));
    QCOMPARE(requests.first().bodyItem(QStringLiteral("user_code")), QStringLiteral("U8"));
    QCOMPARE(bodyValues(requests, QStringLiteral("page_no")),
        (QStringList { QStringLiteral("3"), QStringLiteral("4") }));
    QCOMPARE(bodyValues(requests, QStringLiteral("metadata")),
        (QStringList { QStringLiteral("{\"page_no\":3}"), QStringLiteral("{\"page_no\":4}") }));
    // The cover has no is_draft, and both pages are sent with "0".
    QCOMPARE(bodyValues(requests, QStringLiteral("is_draft")),
        (QStringList { QStringLiteral("0"), QStringLiteral("0") }));
    QCOMPARE(bodyValues(requests, QStringLiteral("book_no")),
        (QStringList { QStringLiteral("B5"), QStringLiteral("B5") }));
    // Pages without a date carry the time the sending started, the same for each.
    const QStringList dates = bodyValues(requests, QStringLiteral("page_trn_dt"));
    QCOMPARE(dates.at(0), dates.at(1));
    QVERIFY(dates.at(0) >= before && QDateTime::fromString(dates.at(0), TIME_STAMP_FORMAT).isValid());
    // The working ink is consumed by the send.
    QVERIFY(!QFile::exists(base + QStringLiteral(".swbin")));
}

// Both the cover and the page lack a book number; the page has only a committed ink file.
void TestAdmissionSending::bookWithoutNumber()
{
    QDir().mkpath(folder());
    QVERIFY(writeFileBytes(folder() + QStringLiteral("/V1_P1_0_x.sbin"), ",1 1,2 2"));
    QSignalSpy success(m_manager, &TransactionManager::transactionSuccess);
    m_manager->startSendingAdmissionBook(QJsonObject(),
        QJsonArray {
            QJsonObject { { QStringLiteral("ink_File"), folder() + QStringLiteral("/V1_P1_0_x.sbin") } } });
    QVERIFY(waitForReplies(1));
    // One number names the file, the order and the form; no hidden ".ajbin" is made.
    const QString number = m_server->requests().first().bodyItem(QStringLiteral("book_no"));
    // The generated number is 17 digits long, and success reports the same number.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{17}$")).match(number).hasMatch(), qPrintable(number));
    QTRY_COMPARE(success.size(), 1);
    QCOMPARE(success.first().first().toString(), number);
    QVERIFY(!QFile::exists(folder() + QStringLiteral("/.ajbin")));
    // Hidden files are listed too; the folder ends fully empty, the ink file included.
    QTRY_COMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestAdmissionSending::outcomeOfABook_data()
{
    QTest::addColumn<QList<bool>>("accepted");
    // Each refused page stays in the book file under its page number; accepted pages are removed
    // from it.
    QTest::addColumn<QList<int>>("archived"); // pages left in the book file afterwards
    QTest::newRow("all accepted") << QList<bool> { true, true, true } << QList<int> {};
    QTest::newRow("middle page refused") << QList<bool> { true, false, true } << QList<int> { 1 };
    QTest::newRow("last page refused") << QList<bool> { true, true, false } << QList<int> { 2 };
    QTest::newRow("first and last refused") << QList<bool> { false, true, false } << QList<int> { 0, 2 };
}

void TestAdmissionSending::outcomeOfABook()
{
    QFETCH(QList<bool>, accepted);
    QFETCH(QList<int>, archived);
    // One response is queued per page, in order, so the i-th createOrder request gets the i-th
    // answer.
    for (bool yes : accepted)
        m_server->queueResponse(
            QStringLiteral("createOrder"), yes ? Response::accepted() : Response::refused());
    QSignalSpy success(m_manager, &TransactionManager::transactionSuccess);
    QSignalSpy editor(m_manager, &TransactionManager::admissionOrderResponseHasError);
    QSignalSpy archivedSpy(m_manager, &TransactionManager::admissionOrderArchived);
    const QList<QByteArray> ink = newBook({ true, true, true });
    const QString number = bookNo();
    const QJsonArray pages = m_manager->admissionBookPages();
    m_manager->sendAdmissionBook(QStringLiteral("0"), false, false);
    QVERIFY(waitForReplies(3));
    // The lock is released only once all three replies are handled.
    QTRY_VERIFY(!TransactionLock::isLocked(bookFile(number)));

    QList<bool> reported;
    for (const QList<QVariant> &signal : editor)
        reported << signal.first().toBool();
    if (archived.isEmpty()) {
        QCOMPARE(success.size(), 1);
        QCOMPARE(reported, QList<bool> { false });
        QVERIFY(archivedSpy.isEmpty());
        QVERIFY(!QFile::exists(bookFile(number)));
        return;
    }
    // Not every page was accepted: the book is not reported as sent, it stays archived with
    // the pages still to send, and their ink.
    QCOMPARE(success.size(), 0);
    // The editor hears true once per refused page; for example, {false, true, false} gives {true,
    // true}.
    QCOMPARE(reported, QVector<bool>(accepted.count(false), true).toList());
    QTRY_COMPARE(archivedSpy.size(), 1);
    QCOMPARE(archivedSpy.first().first().toString(), number);
    const QJsonObject book = loadBook(number);
    // Only the refused page numbers remain, and draft_cnt is reduced to their count.
    QCOMPARE(pageNumbers(book.value(QStringLiteral("bookData")).toArray()), archived);
    QCOMPARE(book.value(QStringLiteral("bookCover")).toObject().value(QStringLiteral("draft_cnt")).toString(),
        QString::number(archived.size()));
    // Committed ink files of accepted pages are deleted, while refused pages keep theirs.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(QFile::exists(pages.at(i).toObject().value(QStringLiteral("ink_File")).toString()),
            !accepted.at(i));

    // The next resume sends the pages that were not accepted, and only those.
    m_server->clearRequests();
    m_manager->resumeArchivedOrders();
    QVERIFY(waitForReplies(archived.size()));
    QStringList expectedNumbers, expectedInk;
    for (int page : archived) {
        expectedNumbers << QString::number(page);
        // The expected file_data is the ink written at creation without its first byte, taken from
        // the same page index.
        expectedInk << QString::fromUtf8(ink.at(page).mid(1));
    }
    QCOMPARE(bodyValues(m_server->requests(), QStringLiteral("page_no")), expectedNumbers);
    QCOMPARE(bodyValues(m_server->requests(), QStringLiteral("file_data")), expectedInk);
    QTRY_COMPARE(success.size(), 1);
    // The editor count does not grow during the resend.
    QCOMPARE(editor.size(), reported.size()); // a resend says nothing to the editor
    QTRY_VERIFY(!QFile::exists(bookFile(number)));
    QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList());
}

void TestAdmissionSending::twoSendsOfOneBook()
{
    // The first send is accepted page by page while the book, opened again and written on,
    // is saved a second time; the second send is refused.
    m_server->setDefaultResponse(Response::refused().delayed(60));
    for (int i = 0; i < 3; ++i)
        m_server->queueResponse(QStringLiteral("createOrder"), Response::accepted().delayed(60));
    QSignalSpy archivedSpy(m_manager, &TransactionManager::admissionOrderArchived);
    const QList<QByteArray> ink = newBook({ true, true, true });
    const QString number = bookNo();
    m_manager->sendAdmissionBook(QStringLiteral("0"), false, false);

    // No reply is handled before the event loop runs again: the first page is on its way.
    const QJsonArray stored = loadBook(number).value(QStringLiteral("bookData")).toArray();
    // Reopens the stored pages in the editor with an empty id while the first send is still
    // running.
    m_manager->addLegacyPagesToAdmissionBook(QStringLiteral("V1"), QStringLiteral("V2"), QStringLiteral("P1"),
        QStringLiteral("P2"), QString(), stored);
    m_manager->admissionBookNavigate(QStringLiteral("V1"), QStringLiteral("P1"), 0, 0, true);
    write(600);
    // The reopened page 0 writes into the same working path that was stored, so the new stroke
    // lands there.
    const QByteArray more
        = readFileBytes(stored.at(0).toObject().value(QStringLiteral("operating_ink_File")).toString());
    QVERIFY(!more.isEmpty());
    m_manager->sendAdmissionBook(QStringLiteral("0"), false, false);

    // Six replies in total: three accepted for the first send, then three refused for the second.
    QVERIFY(waitForReplies(6));
    QTRY_COMPARE(archivedSpy.size(), 1);
    QTRY_VERIFY(!TransactionLock::isLocked(bookFile(number)));
    const QJsonArray left = loadBook(number).value(QStringLiteral("bookData")).toArray();
    // The second send was refused completely, so all three pages are kept.
    QCOMPARE(pageNumbers(left), (QList<int> { 0, 1, 2 }));
    const QString firstInk = stored.at(0).toObject().value(QStringLiteral("ink_File")).toString();
    // The new stroke was appended to page 0's committed ink: the original bytes followed by the
    // added working bytes.
    QCOMPARE(readFileBytes(firstInk), ink.at(0) + more);

    // Everything goes out with the next resume.
    m_server->clearRequests();
    m_server->setDefaultResponse(Response::accepted());
    m_manager->resumeArchivedOrders();
    QVERIFY(waitForReplies(3));
    // The resent page 0 carries the combined ink without its first byte.
    QCOMPARE(m_server->requests().first().bodyItem(QStringLiteral("file_data")),
        QString::fromUtf8((ink.at(0) + more).mid(1)));
    QTRY_VERIFY(!QFile::exists(bookFile(number)));
}

void TestAdmissionSending::endOfABookLeavesOpenBookAlone()
{
    // The 100 ms delay keeps the first book waiting for its reply while the second book is opened
    // and written on.
    m_server->setDefaultResponse(Response::accepted().delayed(100));
    QSignalSpy success(m_manager, &TransactionManager::transactionSuccess);
    newBook({ true });
    const QString sent = bookNo();
    m_manager->sendAdmissionBook(QStringLiteral("0"), false, false);
    // The nurse starts the next book while the first one is on its way.
    newBook({ true, true });
    const QJsonObject cover = m_manager->admissionBookCover();
    const QJsonArray pages = m_manager->admissionBookPages();
    QVERIFY(cover.value(QStringLiteral("book_no")).toString() != sent);
    // The spy is created after the second book is opened, so it sees only what the first book's
    // end causes.
    QSignalSpy discarded(m_manager, &TransactionManager::discardTransactionsRelates);
    QVERIFY(waitForReplies(1));
    QTRY_VERIFY(!QFile::exists(bookFile(sent)));
    QCOMPARE(success.size(), 1);
    QVERIFY(discarded.isEmpty()); // the editor still knows that the open book was written on
    // The end of the first book leaves the open book's cover and pages unchanged.
    QCOMPARE(m_manager->admissionBookCover(), cover);
    QCOMPARE(m_manager->admissionBookPages(), pages);
    // Page 1 of the open book already holds the stroke written at y 150.
    const QString working = pages.at(1).toObject().value(QStringLiteral("operating_ink_File")).toString();
    const QByteArray before = readFileBytes(working);
    QVERIFY(!before.isEmpty());
    write(900); // the pen still writes into the open page
    QVERIFY(readFileBytes(working).size() > before.size());
}

void TestAdmissionSending::bookWithNothingToSend()
{
    QSignalSpy editor(m_manager, &TransactionManager::admissionOrderResponseHasError);
    QSignalSpy notSaved(m_manager, &TransactionManager::admissionOrderNotSaved);
    // Two pages without ink or address leave nothing to keep.
    newBook({ false, false });
    const QString number = bookNo();
    m_manager->sendAdmissionBook(QStringLiteral("1"), false, false);
    // Said as nothing sent, never as a book sent for approval.
    QVERIFY(editor.isEmpty());
    QCOMPARE(notSaved.size(), 1);
    // true means there was nothing to send; bookThatCannotBeWrittenStaysOpen expects false when
    // the file cannot be written.
    QCOMPARE(notSaved.first().first().toBool(), true);
    QVERIFY(!QFile::exists(bookFile(number)));
    QVERIFY(!TransactionLock::isLocked(bookFile(number)));
    QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList());
    // The server received no request at all.
    QCOMPARE(m_server->requestCount(), 0);
}

void TestAdmissionSending::bookSavedWithoutServerAddress()
{
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(MOBILE_URL), QString());
    QSignalSpy editor(m_manager, &TransactionManager::admissionOrderResponseHasError);
    QSignalSpy archivedSpy(m_manager, &TransactionManager::admissionOrderArchived);
    const QList<QByteArray> ink = newBook({ true, true });
    const QString number = bookNo();
    m_manager->sendAdmissionBook(QStringLiteral("0"), false, false);
    // Saved whole, its ink committed, waiting unlocked; the editor hears at once.
    QCOMPARE(editor.size(), 1);
    QCOMPARE(editor.first().first().toBool(), true);
    QCOMPARE(archivedSpy.size(), 1);
    QVERIFY(!TransactionLock::isLocked(bookFile(number)));
    QCOMPARE(
        pageNumbers(loadBook(number).value(QStringLiteral("bookData")).toArray()), (QList<int> { 0, 1 }));
    // No working ink file is left; all ink has been committed.
    QCOMPARE(QDir(folder()).entryList({ QStringLiteral("*.swbin") }), QStringList());

    // resumeArchivedOrders reads the restored address and sends both stored pages.
    m_env->setSetting(SETTINGS_KEYS_TO_STR.value(MOBILE_URL), m_server->url().toString());
    m_manager->resumeArchivedOrders();
    QVERIFY(waitForReplies(2));
    QCOMPARE(bodyValues(m_server->requests(), QStringLiteral("file_data")),
        (QStringList { QString::fromUtf8(ink.at(0).mid(1)), QString::fromUtf8(ink.at(1).mid(1)) }));
    QTRY_VERIFY(!QFile::exists(bookFile(number)));
}

void TestAdmissionSending::bookThatCannotBeWrittenStaysOpen()
{
    QSignalSpy editor(m_manager, &TransactionManager::admissionOrderResponseHasError);
    QSignalSpy notSaved(m_manager, &TransactionManager::admissionOrderNotSaved);
    QSignalSpy archivedSpy(m_manager, &TransactionManager::admissionOrderArchived);
    const QList<QByteArray> ink = newBook({ true, true });
    const QString number = bookNo();
    const QJsonArray pages = m_manager->admissionBookPages();
    // A folder where the book file should go: the book cannot be written.
    QVERIFY(QDir().mkpath(bookFile(number)));
    m_manager->sendAdmissionBook(QStringLiteral("0"), false, false);
    // Told as not saved, never as saved on the device; the book and its ink stay open.
    QVERIFY(editor.isEmpty());
    QVERIFY(archivedSpy.isEmpty());
    QCOMPARE(notSaved.size(), 1);
    // false separates a write failure from the empty-book case, which reports true.
    QCOMPARE(notSaved.first().first().toBool(), false);
    // The book is still open with its number, and its working ink is untouched.
    QCOMPARE(m_manager->admissionBookPages().size(), 2);
    QCOMPARE(bookNo(), number);
    for (int i = 0; i < 2; ++i) {
        const QString working = pages.at(i).toObject().value(QStringLiteral("operating_ink_File")).toString();
        QCOMPARE(readFileBytes(working), ink.at(i));
    }
    QCOMPARE(m_server->requestCount(), 0);

    // Once the file can be written, the same book goes out whole.
    QVERIFY(QDir(bookFile(number)).removeRecursively());
    m_manager->sendAdmissionBook(QStringLiteral("0"), false, false);
    QVERIFY(waitForReplies(2));
    QCOMPARE(bodyValues(m_server->requests(), QStringLiteral("file_data")),
        (QStringList { QString::fromUtf8(ink.at(0).mid(1)), QString::fromUtf8(ink.at(1).mid(1)) }));
    QCOMPARE(notSaved.size(), 1);
}

void TestAdmissionSending::bookWhoseInkWasNotCommittedIsSentLater()
{
    QSignalSpy editor(m_manager, &TransactionManager::admissionOrderResponseHasError);
    QSignalSpy archivedSpy(m_manager, &TransactionManager::admissionOrderArchived);
    const QList<QByteArray> ink = newBook({ true, true });
    const QString number = bookNo();
    const QJsonArray pages = m_manager->admissionBookPages();
    const QString working = pages.at(1).toObject().value(QStringLiteral("operating_ink_File")).toString();
    // A folder where the second page's committed ink should go: its ink cannot be committed.
    const QString blocked = pages.at(1).toObject().value(QStringLiteral("ink_File")).toString();
    // mkpath creates a folder at the committed ink path, so the commit of page 1 fails.
    QVERIFY(QDir().mkpath(blocked));
    m_manager->sendAdmissionBook(QStringLiteral("0"), false, false);
    // Even with the failed commit, the book is archived and the editor hears true, and no request
    // is made.
    QCOMPARE(editor.size(), 1);
    QCOMPARE(editor.first().first().toBool(), true);
    QCOMPARE(archivedSpy.size(), 1);
    QCOMPARE(m_server->requestCount(), 0);
    QCOMPARE(readFileBytes(working), ink.at(1)); // the ink stays where it was written
    // The book is left unlocked, so the resume can pick it up.
    QVERIFY(!TransactionLock::isLocked(bookFile(number)));

    // The book is no longer open in the editor: the next resume commits the ink and sends
    // both pages once the fault is gone.
    QVERIFY(QDir(blocked).removeRecursively());
    m_manager->resumeArchivedOrders();
    QVERIFY(waitForReplies(2));
    QCOMPARE(bodyValues(m_server->requests(), QStringLiteral("file_data")),
        (QStringList { QString::fromUtf8(ink.at(0).mid(1)), QString::fromUtf8(ink.at(1).mid(1)) }));
    QTRY_VERIFY(!QFile::exists(bookFile(number)));
    QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList());
    QCOMPARE(editor.size(), 1); // a resend says nothing to the editor
}

void TestAdmissionSending::printCopyOnJpegForm()
{
    // Forms are looked up by version code: book VJ uses VJ.jpg here.
    const QString forms = m_env->dataDir() + QStringLiteral("forms/Prescription/");
    QVERIFY(QDir().mkpath(forms));
    QImage form(702, 936, QImage::Format_RGB32);
    form.fill(Qt::white);
    QVERIFY(form.save(forms + QStringLiteral("VJ.jpg"), "JPG"));
    // The .jbin next to the form is not a readable image, so the white pixel checked below shows
    // that the .jpg was drawn.
    QVERIFY(writeFileBytes(forms + QStringLiteral("VJ.jbin"), "not an image"));
    QueuedSpy printed(m_manager, &TransactionManager::orderReadyForPrint);

    newBook({ true }, QStringLiteral("VJ"));
    // Printing the open book uses the form as it was saved too.
    m_manager->totalRenderCurrentAdmissionBook();
    QVERIFY(printed.wait(10000));
    QCOMPARE(QColor(QImage(printed.first().first().toString()).pixel(5, 5)), QColor(Qt::white));
    printed.clear();

    // The last argument true asks for a print copy of the book as it is sent.
    m_manager->sendAdmissionBook(QStringLiteral("0"), false, true);
    QVERIFY(printed.wait(10000));
    const QString path = printed.first().first().toString();
    // The copy lands in printQueue, named PrintNewAdmission_ with digit groups and ending in _0
    // for the first page.
    QVERIFY2(
        QRegularExpression(QStringLiteral("/printQueue/PrintNewAdmission_\\d{4}(_\\d\\d){5}_\\d{3}_0\\.png$"))
            .match(path)
            .hasMatch(),
        qPrintable(path));
    QImage page(path);
    // The output is twice the form size in each direction: 702 x 936 becomes 1404 x 1872.
    QCOMPARE(page.size(), QSize(1404, 1872));
    QCOMPARE(QColor(page.pixel(5, 5)), QColor(Qt::white)); // the form is there
    bool blue = false;
    // Searches the region x 80–300, y 80–200 for a strongly blue pixel (blue above 200, red and
    // green below 80).
    for (int y = 80; y < 200 && !blue; ++y) {
        for (int x = 80; x < 300 && !blue; ++x) {
            const QColor c = page.pixelColor(x, y);
            blue = c.blue() > 200 && c.red() < 80 && c.green() < 80;
        }
    }
    QVERIFY(blue); // and so is the ink, drawn after the page was accepted
    // The page's reply still arrives, and afterwards the folder is empty.
    QVERIFY(waitForReplies(1));
    QTRY_COMPARE(QDir(folder()).entryList(QDir::Files), QStringList());
}

// Each number either leaves the book folder or would make a hidden file there.
void TestAdmissionSending::unsafeBookNumbers_data()
{
    QTest::addColumn<QString>("bookNo");
    QTest::newRow("parent") << QStringLiteral("../B1");
    QTest::newRow("slash") << QStringLiteral("x/B1");
    QTest::newRow("backslash") << QStringLiteral("x\\B1");
    QTest::newRow("hidden") << QStringLiteral(".B1");
}

void TestAdmissionSending::unsafeBookNumbers()
{
    QFETCH(QString, bookNo);
    QDir().mkpath(folder());
    QVERIFY(writeFileBytes(folder() + QStringLiteral("/V1_P1_0_x.sbin"), ",1 1,2 2"));
    m_manager->startSendingAdmissionBook(QJsonObject { { QStringLiteral("book_no"), bookNo } },
        QJsonArray {
            QJsonObject { { QStringLiteral("ink_File"), folder() + QStringLiteral("/V1_P1_0_x.sbin") } } });
    // No request is sent for these numbers.
    QCOMPARE(m_server->requestCount(), 0);
    // Only the ink file remains in the folder, and nothing is written into dataDir; for example,
    // "../B1" would otherwise put B1.ajbin there.
    QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("V1_P1_0_x.sbin") });
    QCOMPARE(QDir(m_env->dataDir()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

QTEST_MAIN(TestAdmissionSending)
#include "tst_admissionsending.moc"
