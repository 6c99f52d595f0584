/*
 * Generates a made-up care facility and its order pages from fixed tables and index arithmetic,
 * with dates counted back from the time it is built. The constructor fills the users, the
 * prescription pages and the two-page admission books once; the query methods turn residents and
 * pages into the JSON records the demo server hands out. Form image links are built from the base
 * URL given at construction. receivePage folds an uploaded page into this data: it finds or
 * creates the page, advances its last-used time, appends new ink and history, and keeps the
 * prescription list newest first, which the binder queries rely on. Pages and users are returned
 * as pointers into member lists, so they are only good until those lists next change.
 */
#include "demofixture.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QStringList>

#include <algorithm>
#include <cmath>

const QString DemoFixture::kStoreCode = QStringLiteral("ST-DEMO");
const QString DemoFixture::kFacilityCode = QStringLiteral("FAC-MAPLE");
const QString DemoFixture::kSupervisorGroup = QStringLiteral("SUPERVISOR");

namespace {

const QString kStoreName = QStringLiteral("Vardeon Demo Pharmacy");
const QString kFacilityName = QStringLiteral("Maple Court Care Home");
// Parallel arrays indexed by unitOf(): entry 0 of each list belongs to the same unit, and so does
// entry 1.
const QString kUnitCodes[] = { QStringLiteral("U-EAST"), QStringLiteral("U-WEST") };
const QString kUnitNames[] = { QStringLiteral("East Wing"), QStringLiteral("West Wing") };

const QString kPrescriptionVersion = QStringLiteral("RX-V1");
const QString kAdmission1Version = QStringLiteral("AD1-V1");
const QString kAdmission2Version = QStringLiteral("AD2-V1");

const char *const kFirstNames[] = { "Margaret", "Walter", "Dorothy", "Harold", "Evelyn", "Frank", "Ruth",
    "George", "Helen", "Arthur", "Mildred", "Ernest", "Florence", "Albert", "Edna", "Stanley", "Gladys",
    "Leonard", "Irene", "Norman" };
const char *const kLastNames[]
    = { "Abbott", "Bennett", "Carver", "Dawson", "Ellis", "Fletcher", "Gordon", "Hughes", "Ingram", "Jarvis",
          "Keller", "Lambert", "Morton", "Nash", "Osborne", "Parker", "Quinn", "Reeves", "Sutton", "Turner" };
const char *const kAllergies[]
    = { "Penicillin", "Sulfa drugs", "Latex", "Codeine", "Aspirin", "Peanuts", "Shellfish", "Iodine" };
// These must equal the lengths of the name and allergy tables above, since they are used as moduli
// to index them.
constexpr int kNameCount = 20;
constexpr int kAllergyCount = 8;

// Every feature of the pages, all allowed: the demo users may write, print and refresh.
const char *const kFeatures[] = { "DASHBORD", "RESIDENT", "BINDER", "SETTING", "PRESCRIPTION", "NEWADMISSION",
    "BINDERPRESCRIP", "BINDERNEWADM", "PRESCRIPWRITE", "PRESCRIPLOCALPRINT", "RESIDTL", "RESIDTLREF",
    "SETTINGFACTRESET", "SETTINGRECONFIG", "SETTINGWIFI" };

// Number of admission books, two pages each; admissionBooks indexes m_admissionPages as 2 * book
// and 2 * book + 1.
constexpr int kBookCount = 8;

// The made-up pages of a day were written in the twelve hours from 07:00.
const QTime kFirstWriting(7, 0);
// Length of the writing window that starts at kFirstWriting, so the window ends at 19:00;
// madeUpTime scales today's times against it.
constexpr qint64 kWritingSecs = 12 * 3600;

QString timeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString residentCode(int index)
{
    // Zero-padded and one-based: index 0 gives RES-0001 and index 41 gives RES-0042. residentIndex
    // looks codes up by producing them again.
    return QStringLiteral("RES-%1").arg(index + 1, 4, 10, QLatin1Char('0'));
}

// Example: index 20 takes first name 0 and last name (20 + 3) % 20 = 3, while index 0 takes first
// and last name 0, so the pair differs.
QString residentName(int index)
{
    // The last name moves by three for each round of first names, so all 120 names differ.
    return QLatin1String(kFirstNames[index % kNameCount]) + QLatin1Char(' ')
        + QLatin1String(kLastNames[(index + 3 * (index / kNameCount)) % kNameCount]);
}

int unitOf(int index)
{
    // Residents alternate between the two units: even indexes are in the first unit, odd ones in
    // the second.
    return index % 2;
}

// An entry of an order page's transaction history.
QJsonObject historyEntry(
    const QString &user, int resident, const QDateTime &written, const QDateTime &uploaded)
{
    // dt_print stays empty and the status is always Received, whether the entry comes from the
    // made-up first writing or from a folded upload.
    return { { QStringLiteral("username"), user }, { QStringLiteral("page_trn_dt"), timeText(written) },
        { QStringLiteral("dt_upload"), timeText(uploaded) }, { QStringLiteral("dt_print"), QString() },
        { QStringLiteral("unit_name"), kUnitNames[unitOf(resident)] },
        { QStringLiteral("trn_status"), QStringLiteral("Received") } };
}

QStringList allergiesOf(int index)
{
    QStringList list;
    // Since 5 is 1 mod 4 this equals index % 4. Example: index 2 gives two allergies, table
    // entries 2 and 5.
    const int count = (index * 5) % 4; // 0 to 3
    for (int i = 0; i < count; ++i)
        list << QLatin1String(kAllergies[(index + 3 * i) % kAllergyCount]);
    return list;
}

// Handwriting-like ink in the ink point format: each stroke is a wave along one ruled line of
// the form, stored as segments (every inner point twice); x and y in page units (720 x 932).
QString inkText(int seed, int lines)
{
    QStringList elements;
    auto point = [](double x, double y) {
        return QString::number(x, 'g', 6) + QLatin1Char(' ') + QString::number(y, 'g', 6);
    };
    for (int line = 0; line < lines; ++line) {
        const double baseY = 260.0 + 38.0 * line;
        // Line lengths range from 260 to 479 page units, so each stroke starts at x = 70 and ends
        // at most near 549.
        const double length = 260.0 + double((seed * 37 + line * 53) % 220);
        QString previous;
        for (double x = 70.0; x <= 70.0 + length; x += 6.0) {
            const double y
                = baseY - 9.0 * std::fabs(std::sin((x + seed * 11) / 9.0)) * (0.6 + 0.4 * std::cos(x / 31.0));
            const QString current = point(x, y);
            // Each pair is one segment from the previous point to this one, so every point except
            // a stroke's first and last is written twice.
            if (!previous.isEmpty())
                elements << previous << current;
            previous = current;
        }
    }
    // A signature over the signature line.
    QString previous;
    // t runs over about one full turn in 0.12 steps. x moves from 470 to about 590, and y swings
    // up to 12 units around 860.
    for (double t = 0; t <= 6.28; t += 0.12) {
        const QString current = point(470.0 + 60.0 * t / 6.28 * 2.0, 860.0 - 12.0 * std::sin(3.0 * t + seed));
        if (!previous.isEmpty())
            elements << previous << current;
        previous = current;
    }
    return elements.join(QLatin1Char(','));
}

} // namespace

// Everything generated here depends only on the index arithmetic and on now, so a server started
// at the same moment gets the same pages.
DemoFixture::DemoFixture(const QDateTime &now, const QUrl &formBase)
    : m_now(now)
    , m_today(now.date())
    , m_formBase(formBase)
{
    m_users = {
        { QStringLiteral("nurse.anna"), QStringLiteral("USR-0001"), QStringLiteral("RN"),
            QStringLiteral("Anna Lindqvist"), QStringLiteral("anna@maplecourt.example"),
            QStringLiteral("+15550101"), QStringLiteral("1234"), QString() },
        { QStringLiteral("nurse.ben"), QStringLiteral("USR-0002"), QStringLiteral("RN"),
            QStringLiteral("Ben Okafor"), QStringLiteral("ben@maplecourt.example"),
            QStringLiteral("+15550102"), QStringLiteral("5678"), QStringLiteral("Maple-Court1") },
        { QStringLiteral("dr.clark"), QStringLiteral("USR-0003"), QStringLiteral("NURDOC"),
            QStringLiteral("Dr. Helen Clark"), QStringLiteral("clark@maplecourt.example"),
            QStringLiteral("+15550103"), QStringLiteral("2468"), QStringLiteral("Doctor-Visit1") },
        { QStringLiteral("sup.dana"), QStringLiteral("USR-0004"), QStringLiteral("DON"),
            QStringLiteral("Dana Whitfield"), QStringLiteral("dana@maplecourt.example"),
            QStringLiteral("+15550104"), QStringLiteral("8642"), QStringLiteral("Maple-Lead1"),
            kSupervisorGroup, QStringLiteral("Supervisor") },
    };

    // Prescription pages: residents have none to three, written over the last ten days.
    for (int r = 0; r < kResidentCount; ++r) {
        // Gives 0, 3, 2 and 1 pages for residents 0, 1, 2 and 3, and the pattern then repeats
        // every four residents.
        const int count = (r * 7) % 4;
        for (int j = 0; j < count; ++j) {
            Page page;
            page.pageInfoCode = QStringLiteral("PG-%1-%2").arg(r + 1, 4, 10, QLatin1Char('0')).arg(j + 1);
            page.resident = r;
            // 0 means today, which madeUpTime squeezes into the part of today that has passed.
            // Hours run from 07 to 18, so every time falls inside the twelve-hour window.
            const int daysBack = (r * 3 + j * 4) % 10;
            page.used = madeUpTime(daysBack, QTime(7 + (r + j) % 12, (r * 13) % 60, 0));
            page.versionCode = kPrescriptionVersion;
            page.typeCode = QStringLiteral("RX");
            m_prescriptionPages.append(page);
        }
    }
    // Newest first. prescriptionBinder pages through this order. The stable sort keeps generation
    // order for pages with equal times.
    std::stable_sort(m_prescriptionPages.begin(), m_prescriptionPages.end(),
        [](const Page &a, const Page &b) { return a.used > b.used; });

    // Admission books of the newest residents, one a day back from today, two pages each.
    for (int b = 0; b < kBookCount; ++b) {
        // Book b belongs to every third resident counted back from the last one, so book 0 is for
        // the last resident.
        const int r = kResidentCount - 1 - b * 3;
        // Book b is b days old, so book 0 is written today and squeezed like the other pages of
        // today.
        const QDateTime written = madeUpTime(b, QTime(9 + b % 8, 30, 0));
        for (int p = 0; p < 2; ++p) {
            Page page;
            page.pageInfoCode = QStringLiteral("AB-%1-%2").arg(b + 1, 3, 10, QLatin1Char('0')).arg(p + 1);
            page.resident = r;
            // The second page is five minutes after the first, so the book's last update is the
            // second page's time.
            page.used = madeUpTime(b, QTime(9 + b % 8, 30 + 5 * p, 0));
            page.versionCode = p == 0 ? kAdmission1Version : kAdmission2Version;
            page.typeCode = p == 0 ? QStringLiteral("AD1") : QStringLiteral("AD2");
            page.bookId = QStringLiteral("BK-%1").arg(b + 1, 3, 10, QLatin1Char('0'));
            // The book number is the first page's writing time as digits plus "000", so it changes
            // with the day the fixture was built.
            page.bookNo = written.toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral("000");
            // Pages are appended in book order, two per book, and this list is never re-sorted, so
            // admissionBooks can find book b's pages by position.
            page.pageNo = p;
            m_admissionPages.append(page);
        }
    }
}

QDateTime DemoFixture::madeUpTime(int daysBack, const QTime &time) const
{
    // Earlier days keep the given clock time unchanged.
    if (daysBack > 0)
        return QDateTime(m_today.addDays(-daysBack), time);
    // Today's twelve hours of writing are squeezed into the time from 07:00 to now (from midnight,
    // before 07:00), so that no page lies ahead of now: a page written now shows its own time.
    const QDateTime from(m_today, m_now.time() > kFirstWriting ? kFirstWriting : QTime(0, 0));
    // Scales the offset from 07:00 by elapsed time over twelve hours. Example at 13:00: from is
    // 07:00 and 21600 s have passed, so 19:00 maps to 07:00 + 43200 * 21600 / 43200 s = 13:00, and
    // 07:00 stays 07:00. At 05:00 from is midnight, so 13:00 maps to 02:30.
    return from.addSecs(kFirstWriting.secsTo(time) * from.secsTo(m_now) / kWritingSecs);
}

// Returns a pointer into m_users, or null when no user has that name. The lookups below work the
// same way.
DemoFixture::User *DemoFixture::userNamed(const QString &userName)
{
    for (User &user : m_users)
        if (user.userName == userName)
            return &user;
    return nullptr;
}

DemoFixture::User *DemoFixture::userWithCode(const QString &userCode)
{
    for (User &user : m_users)
        if (user.userCode == userCode)
            return &user;
    return nullptr;
}

DemoFixture::User *DemoFixture::userWithEmail(const QString &email)
{
    // An empty address never matches, even if a user has an empty e-mail. The comparison ignores
    // case.
    for (User &user : m_users)
        if (!email.isEmpty() && user.email.compare(email, Qt::CaseInsensitive) == 0)
            return &user;
    return nullptr;
}

QJsonArray DemoFixture::stores() const
{
    return { QJsonObject {
        { QStringLiteral("store_code"), kStoreCode }, { QStringLiteral("store_name"), kStoreName } } };
}

QJsonArray DemoFixture::facilities(const QString &storeCode) const
{
    // Only the one demo store has facilities; any other code gets an empty list, and units()
    // behaves the same for facility codes.
    if (storeCode != kStoreCode)
        return {};
    return { QJsonObject { { QStringLiteral("facility_code"), kFacilityCode },
        { QStringLiteral("facility_name"), kFacilityName } } };
}

QJsonArray DemoFixture::units(const QString &facilityCode) const
{
    if (facilityCode != kFacilityCode)
        return {};
    QJsonArray list;
    for (int u = 0; u < 2; ++u)
        list.append(QJsonObject {
            { QStringLiteral("unit_code"), kUnitCodes[u] }, { QStringLiteral("unit_name"), kUnitNames[u] } });
    return list;
}

bool DemoFixture::knownUnit(const QString &unitCode) const
{
    return unitCode == kUnitCodes[0] || unitCode == kUnitCodes[1];
}

QJsonArray DemoFixture::accessData() const
{
    // Every feature gets permission X, and both role groups below share this same feature list.
    QJsonArray features;
    for (const char *feature : kFeatures)
        features.append(QJsonObject { { QStringLiteral("feature_code"), QLatin1String(feature) },
            { QStringLiteral("permission"), QStringLiteral("X") } });
    QJsonArray groups;
    for (const QString &group : { QStringLiteral("APP_USER"), kSupervisorGroup })
        groups.append(QJsonObject {
            { QStringLiteral("role_group_code"), group }, { QStringLiteral("feature_list"), features } });
    return groups;
}

QJsonArray DemoFixture::masterPins() const
{
    QJsonArray records;
    // Lists only users outside the APP_USER role group, with their PINs in plain form; masterData
    // encrypts them for the requesting tablet.
    for (const User &user : m_users)
        if (user.roleGroup != QLatin1String("APP_USER"))
            records.append(QJsonObject { { QStringLiteral("role_group_code"), user.roleGroup },
                { QStringLiteral("role_code"), user.roleCode },
                { QStringLiteral("role_name"), user.roleName }, { QStringLiteral("pin"), user.pin } });
    return records;
}

QJsonArray DemoFixture::supportContacts() const
{
    return { QJsonObject { { QStringLiteral("system_param_desc"), QStringLiteral("Support phone") },
                 { QStringLiteral("system_param_value"), QStringLiteral("+1 555 0199") } },
        QJsonObject { { QStringLiteral("system_param_desc"), QStringLiteral("Support e-mail") },
            { QStringLiteral("system_param_value"), QStringLiteral("support@maplecourt.example") } } };
}

QJsonArray DemoFixture::machineData() const
{
    return { QJsonObject { { QStringLiteral("id"), QStringLiteral("17") },
        { QStringLiteral("machine_no"), QStringLiteral("DEMO-TAB-01") } } };
}

QJsonArray DemoFixture::printServices() const
{
    return { QJsonObject { { QStringLiteral("machine_no"), QStringLiteral("PRN-01") },
        { QStringLiteral("ip_address"), QStringLiteral("127.0.0.1") },
        { QStringLiteral("port"), QStringLiteral("9100") },
        { QStringLiteral("tag_name"), QStringLiteral("Nurses' station printer") } } };
}

QJsonArray DemoFixture::luCodes() const
{
    const char *const codes[][2] = { { "101", "Chronic pain, opioid tolerant" },
        { "134", "Type 2 diabetes, insulin" }, { "217", "Palliative care" }, { "310", "Parkinson's disease" },
        { "412", "Dementia, behavioural symptoms" }, { "523", "Chronic obstructive pulmonary disease" },
        { "645", "Heart failure" }, { "702", "Osteoporosis, high fracture risk" } };
    QJsonArray list;
    // Ids are sequential strings from 1, in table order.
    int id = 1;
    for (const auto &code : codes)
        list.append(QJsonObject { { QStringLiteral("id"), QString::number(id++) },
            { QStringLiteral("lucode"), QLatin1String(code[0]) },
            { QStringLiteral("lu_desc"), QLatin1String(code[1]) } });
    return list;
}

QStringList DemoFixture::formVersionCodes()
{
    return { kPrescriptionVersion, kAdmission1Version, kAdmission2Version };
}

QString DemoFixture::formTitle(const QString &versionCode)
{
    // Any code that is neither the prescription nor the first admission version, unknown ones
    // included, gets the second admission page title.
    if (versionCode == kPrescriptionVersion)
        return QStringLiteral("PHYSICIAN'S ORDERS");
    if (versionCode == kAdmission1Version)
        return QStringLiteral("ADMISSION ORDERS - PAGE 1");
    return QStringLiteral("ADMISSION ORDERS - PAGE 2");
}

QString DemoFixture::formUrl(const QString &versionCode) const
{
    // Keeps the scheme, host and port of the base, which name the listening port, and replaces
    // only the path, giving /forms/<version>.png.
    QUrl url = m_formBase;
    url.setPath(QStringLiteral("/forms/") + versionCode + QStringLiteral(".png"));
    return url.toString();
}

QJsonObject DemoFixture::paperTypes() const
{
    const struct
    {
        const QString &version;
        const char *type;
        const char *templateCode;
    } papers[] = { { kPrescriptionVersion, "RX", "TPL_PRESCRIPTION" },
        { kAdmission1Version, "AD1", "TPL_NEWADMISSION_PG1" },
        { kAdmission2Version, "AD2", "TPL_NEWADMISSION_PG2" } };
    QJsonArray types;
    for (const auto &paper : papers)
        types.append(QJsonObject { { QStringLiteral("paper_type_version_code"), paper.version },
            { QStringLiteral("paper_type_code"), QLatin1String(paper.type) },
            { QStringLiteral("bg_file"), formUrl(paper.version) },
            { QStringLiteral("paper_template_code"), QLatin1String(paper.templateCode) },
            { QStringLiteral("is_active"), QStringLiteral("1") },
            { QStringLiteral("is_default"), QStringLiteral("1") } });

    // Sent as one compact JSON string inside inst_text, not as a nested object, and only for the
    // prescription form version.
    const QJsonObject instructions {
        { QStringLiteral("instructionData"),
            QJsonArray {
                QJsonObject { { QStringLiteral("inst"), QStringLiteral("1) Write one order per line.") } },
                QJsonObject { { QStringLiteral("inst"), QStringLiteral("2) Sign every page.") } },
                QJsonObject { { QStringLiteral("inst"), QStringLiteral("3) Write units in full.") } } } },
        { QStringLiteral("rxInstructionData"),
            QJsonArray { QJsonObject { { QStringLiteral("prohibit_text"), QStringLiteral("U") },
                             { QStringLiteral("correct_text"), QStringLiteral("unit") } },
                QJsonObject { { QStringLiteral("prohibit_text"), QStringLiteral("QD") },
                    { QStringLiteral("correct_text"), QStringLiteral("daily") } } } }
    };

    // Printed fields, in page units (720 x 932); their names are keys of the resident metadata. A
    // field's top is the top of its text, which then stands on the line of its label.
    auto field = [](const QString &version, const char *name, int left, int top) {
        return QJsonObject { { QStringLiteral("paper_type_version_code"), version },
            { QStringLiteral("paper_field_name"), QLatin1String(name) },
            { QStringLiteral("font_color"), QStringLiteral("#1a237e") },
            { QStringLiteral("font_size"), QStringLiteral("11") },
            { QStringLiteral("paper_field_left"), QString::number(left) },
            { QStringLiteral("paper_field_top"), QString::number(top) } };
    };
    QJsonArray fields;
    // All three forms get the same five fields at the same positions.
    for (const QString &version : formVersionCodes()) {
        fields.append(field(version, "patient_name", 130, 88));
        fields.append(field(version, "room_no", 560, 88));
        fields.append(field(version, "patient_birth_dt", 130, 116));
        fields.append(field(version, "unit_name", 430, 116));
        fields.append(field(version, "allergies", 130, 144));
    }
    return { { QStringLiteral("paperTypeData"), types },
        { QStringLiteral("instructionData"),
            QJsonArray { QJsonObject { { QStringLiteral("paper_type_version_code"), kPrescriptionVersion },
                { QStringLiteral("inst_text"), compact(instructions) } } } },
        { QStringLiteral("fieldsData"), fields } };
}

QJsonObject DemoFixture::residentMetadata(int index) const
{
    const QStringList allergies = allergiesOf(index);
    // Years fall in 1928 to 1957 and days in 1 to 28, so the date is valid in every month.
    const QDate born(1928 + (index * 7) % 30, 1 + index % 12, 1 + (index * 11) % 28);
    return { { QStringLiteral("patient_code"), residentCode(index) },
        { QStringLiteral("patient_name"), residentName(index) },
        { QStringLiteral("patient_birth_dt"), born.toString(QStringLiteral("dd/MM/yyyy")) },
        { QStringLiteral("room_no"), QString::number(100 * (1 + unitOf(index)) + index / 2) },
        { QStringLiteral("unit_name"), kUnitNames[unitOf(index)] },
        { QStringLiteral("allergies"),
            allergies.isEmpty() ? QStringLiteral("No known allergies")
                                : allergies.join(QStringLiteral(", ")) },
        { QStringLiteral("crcl"), QString::number(35 + (index * 13) % 60) },
        { QStringLiteral("pat_chart_date"),
            m_today.addDays(-(index % 30)).toString(QStringLiteral("yyyy-MM-dd")) },
        { QStringLiteral("physician"), QStringLiteral("Dr. Helen Clark") } };
}

QJsonObject DemoFixture::pageRecord(const Page &page) const
{
    const QString used = timeText(page.used);
    // The last-used time is sent twice, in both the raw and the display field, with the same text.
    return { { QStringLiteral("page_info_code"), page.pageInfoCode },
        { QStringLiteral("dt_last_used"), used }, { QStringLiteral("dis_dt_last_used"), used },
        { QStringLiteral("is_missing_sign"), QStringLiteral("0") },
        { QStringLiteral("page_address"),
            QStringLiteral("1.%1.%2").arg(page.resident + 1).arg(page.pageInfoCode.right(1)) },
        { QStringLiteral("page_upload_location"), kUnitNames[unitOf(page.resident)] },
        { QStringLiteral("bg_meta_file"), formUrl(page.versionCode) },
        { QStringLiteral("paper_type_code"), page.typeCode },
        { QStringLiteral("paper_type_version_code"), page.versionCode } };
}

QList<DemoFixture::Page> DemoFixture::pagesOf(int resident) const
{
    // Only prescription pages are listed, in the current newest-first order; admission pages are
    // left out.
    QList<Page> pages;
    for (const Page &page : m_prescriptionPages)
        if (page.resident == resident)
            pages.append(page);
    return pages;
}

QJsonObject DemoFixture::residentRecord(int index) const
{
    QJsonArray allergyData;
    for (const QString &allergy : allergiesOf(index))
        allergyData.append(QJsonObject { { QStringLiteral("allergy"), allergy } });
    QJsonArray pages;
    for (const Page &page : pagesOf(index))
        pages.append(pageRecord(page));
    const QJsonObject meta = residentMetadata(index);
    return { { QStringLiteral("patient_code"), residentCode(index) },
        { QStringLiteral("name"), residentName(index) },
        { QStringLiteral("patient_birth_dt"), meta.value(QStringLiteral("patient_birth_dt")) },
        { QStringLiteral("room_no"), meta.value(QStringLiteral("room_no")) },
        { QStringLiteral("bed_no"), index % 3 == 0 ? QStringLiteral("B") : QStringLiteral("A") },
        { QStringLiteral("unit_name"), kUnitNames[unitOf(index)] },
        { QStringLiteral("unit_code"), kUnitCodes[unitOf(index)] },
        { QStringLiteral("patient_odb"), QStringLiteral("%1").arg(4000000000LL + qint64(index) * 7919) },
        // As the tablet reads it: 1 female, 0 male.
        { QStringLiteral("patient_sex"), index % 3 == 1 ? QStringLiteral("0") : QStringLiteral("1") },
        { QStringLiteral("patient_province"), QStringLiteral("ON") },
        { QStringLiteral("patient_photo"), QString() },
        { QStringLiteral("patient_weight"), QStringLiteral("%1 kg").arg(48 + (index * 17) % 45) },
        { QStringLiteral("patient_height"), QStringLiteral("%1 cm").arg(150 + (index * 7) % 35) },
        { QStringLiteral("patient_crcl"), meta.value(QStringLiteral("crcl")) },
        { QStringLiteral("patient_crcl_last_dt"), meta.value(QStringLiteral("pat_chart_date")) },
        { QStringLiteral("metadata"), meta }, { QStringLiteral("allergyData"), allergyData },
        { QStringLiteral("pageInfoData"), pages } };
}

QJsonArray DemoFixture::residents(int page, int limit) const
{
    QJsonArray list;
    if (page < 1 || limit < 1)
        return list;
    // Pages are one-based. Example: page 2 with limit 10 yields indexes 10 to 19, cut off at
    // kResidentCount.
    for (int i = (page - 1) * limit; i < page * limit && i < kResidentCount; ++i)
        list.append(residentRecord(i));
    return list;
}

int DemoFixture::residentIndex(const QString &patientCode) const
{
    for (int i = 0; i < kResidentCount; ++i)
        if (residentCode(i) == patientCode)
            return i;
    return -1;
}

QJsonObject DemoFixture::resident(const QString &patientCode) const
{
    const int index = residentIndex(patientCode);
    // An unknown code gives an empty object rather than a record.
    return index < 0 ? QJsonObject() : residentRecord(index);
}

const DemoFixture::Page *DemoFixture::findPage(const QString &pageInfoCode) const
{
    // Prescription pages are searched before admission pages, and the first code that matches
    // wins.
    for (const Page &page : m_prescriptionPages)
        if (page.pageInfoCode == pageInfoCode)
            return &page;
    for (const Page &page : m_admissionPages)
        if (page.pageInfoCode == pageInfoCode)
            return &page;
    return nullptr;
}

QJsonObject DemoFixture::orderPage(const QString &pageInfoCode) const
{
    const Page *page = findPage(pageInfoCode);
    if (!page)
        return {};
    QJsonObject meta = residentMetadata(page->resident);
    // Only admission pages, which have a book id, carry their page number in the metadata.
    if (!page->bookId.isEmpty())
        meta.insert(QStringLiteral("page_no"), QString::number(page->pageNo));
    QJsonArray history;
    QStringList ink;
    if (page->drawn) {
        // The made-up first writing.
        const QDateTime written = page->drawnAt.isValid() ? page->drawnAt : page->used;
        history.append(historyEntry(
            m_users.at(page->resident % m_users.size()).name, page->resident, written, written.addSecs(40)));
        // The seed is in 0 to 96, which gives two to five lines of ink. Pages created by pageFor
        // are not drawn, so they carry only the ink received for them.
        const int seed = int(qHash(pageInfoCode) % 97);
        ink << inkText(seed, 2 + seed % 4);
    }
    for (const QJsonValue &entry : page->receivedHistory)
        history.append(entry);
    // Received ink follows the made-up ink, so the file data joins both as one comma-separated
    // point list.
    ink << page->receivedInk;
    return { { QStringLiteral("page_trn_data"), history },
        { QStringLiteral("file_data"), ink.join(QLatin1Char(',')) },
        { QStringLiteral("metadata"), compact(meta) } };
}

QJsonObject DemoFixture::binderOrder(const Page &page) const
{
    QJsonObject meta = residentMetadata(page.resident);
    if (!page.bookId.isEmpty())
        meta.insert(QStringLiteral("page_no"), QString::number(page.pageNo));
    QJsonObject order = pageRecord(page);
    order.insert(QStringLiteral("patient_code"), residentCode(page.resident));
    order.insert(QStringLiteral("metadata"), compact(meta));
    order.insert(QStringLiteral("is_status"), QStringLiteral("1"));
    // The group template and the book fields depend only on whether the page has a book id.
    order.insert(QStringLiteral("group_template_code"),
        page.bookId.isEmpty() ? QStringLiteral("PRESCRIPTION") : QStringLiteral("NEWADMISSION"));
    if (!page.bookId.isEmpty()) {
        order.insert(QStringLiteral("book_id"), page.bookId);
        order.insert(QStringLiteral("book_no"), page.bookNo);
        order.insert(QStringLiteral("is_draft"), QStringLiteral("0"));
        order.insert(QStringLiteral("page_no"), QString::number(page.pageNo));
    }
    return order;
}

QJsonArray DemoFixture::prescriptionBinder(const QDate &from, const QDate &to, int page, int limit) const
{
    QJsonArray list;
    // The skip count applies only to pages inside the date range. Example: page 2 with limit 5
    // passes over the first five matching pages, newest first.
    int skip = (page - 1) * limit;
    if (page < 1 || limit < 1)
        return list;
    for (const Page &p : m_prescriptionPages) {
        if (p.used.date() < from || p.used.date() > to)
            continue;
        if (skip-- > 0)
            continue;
        list.append(binderOrder(p));
        if (list.size() == limit)
            break;
    }
    return list;
}

int DemoFixture::prescriptionCount() const
{
    return m_prescriptionPages.size();
}

QJsonArray DemoFixture::admissionBooks(int page, int limit) const
{
    QJsonArray list;
    if (page < 1 || limit < 1)
        return list;
    for (int b = (page - 1) * limit; b < page * limit && b < kBookCount; ++b) {
        // Relies on each book's two pages sitting next to each other in m_admissionPages.
        const Page &first = m_admissionPages.at(2 * b);
        QJsonArray pages;
        for (int p = 0; p < 2; ++p)
            pages.append(binderOrder(m_admissionPages.at(2 * b + p)));
        list.append(QJsonObject { { QStringLiteral("book_id"), first.bookId },
            { QStringLiteral("book_no"), first.bookNo },
            { QStringLiteral("last_update_dt"),
                timeText(qMax(m_admissionPages.at(2 * b).used, m_admissionPages.at(2 * b + 1).used)) },
            { QStringLiteral("draft_cnt"), QStringLiteral("2") },
            { QStringLiteral("is_draft"), QStringLiteral("0") },
            { QStringLiteral("patient_code"), residentCode(first.resident) },
            { QStringLiteral("book_pages"), pages } });
    }
    return list;
}

int DemoFixture::bookCount() const
{
    return kBookCount;
}

QJsonArray DemoFixture::viewer(const QDate &from, const QDate &to) const
{
    QJsonArray list;
    // All pages in the inclusive date range, prescriptions first, with no paging.
    for (const QList<Page> *pages : { &m_prescriptionPages, &m_admissionPages })
        for (const Page &p : *pages)
            if (p.used.date() >= from && p.used.date() <= to)
                list.append(binderOrder(p));
    return list;
}

DemoFixture::Page *DemoFixture::pageFor(const QJsonObject &items)
{
    QString code = items.value(QStringLiteral("page_info_code")).toString();
    // A code the tablet made up for a new page maps to the code given to it here, so every later
    // upload of that page reaches the same Page.
    code = m_newPageCodes.value(code, code);
    for (QList<Page> *pages : { &m_prescriptionPages, &m_admissionPages })
        for (Page &page : *pages)
            if (!code.isEmpty() && page.pageInfoCode == code)
                return &page;

    // A new prescription page (the tablet names it by a code of its own): the resident's next one.
    const int resident = residentIndex(items.value(QStringLiteral("patient_code")).toString());
    // Only prescription pages of a known resident can be created. Any other unknown page gets
    // null, and receivePage ignores it.
    if (resident < 0 || items.value(QStringLiteral("paper_type_code")).toString() != QLatin1String("RX"))
        return nullptr;
    Page page;
    page.resident = resident;
    // Starts after the resident's current page count and counts up past any code already in use.
    // Example: a resident with three pages gets PG-<code>-4, or 5 if 4 is taken.
    for (int n = pagesOf(resident).size() + 1; page.pageInfoCode.isEmpty() || findPage(page.pageInfoCode);
         ++n)
        page.pageInfoCode = QStringLiteral("PG-%1-%2").arg(resident + 1, 4, 10, QLatin1Char('0')).arg(n);
    page.versionCode = kPrescriptionVersion;
    page.typeCode = QStringLiteral("RX");
    // used is left invalid, so receivePage always sets it from the upload.
    page.drawn = false;
    if (!code.isEmpty())
        m_newPageCodes.insert(code, page.pageInfoCode);
    m_prescriptionPages.append(page);
    // This pointer is only good until the list next changes; receivePage uses it before its own
    // sort.
    return &m_prescriptionPages.last();
}

DemoFixture::PageCodes DemoFixture::receivePage(
    const QJsonObject &items, const QString &ink, const QDateTime &received)
{
    Page *page = pageFor(items);
    if (!page)
        return {};
    // Freezes the made-up first writing at its original time before used is moved forward below.
    if (page->drawn && !page->drawnAt.isValid())
        page->drawnAt = page->used;
    QDateTime written = QDateTime::fromString(
        items.value(QStringLiteral("page_trn_dt")).toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!written.isValid())
        written = received;
    // used only moves forward, so an older upload never makes a page look older.
    if (!page->used.isValid() || written > page->used)
        page->used = written;
    // Ink already folded in is skipped. Orders of earlier runs are folded in again at start, so
    // without this check their ink and history would be doubled.
    if (!ink.isEmpty() && !page->receivedInk.contains(ink)) {
        page->receivedInk.append(ink);
        // An unknown user code is shown as the raw code in the history instead of a name.
        const User *writer = userWithCode(items.value(QStringLiteral("user_code")).toString());
        page->receivedHistory.append(
            historyEntry(writer ? writer->name : items.value(QStringLiteral("user_code")).toString(),
                page->resident, written, received));
    }
    // Taken before the sort, because sorting can move the page that this pointer refers to.
    const PageCodes codes { residentCode(page->resident), page->pageInfoCode };
    // The lists stay newest first.
    std::stable_sort(m_prescriptionPages.begin(), m_prescriptionPages.end(),
        [](const Page &a, const Page &b) { return a.used > b.used; });
    return codes;
}
