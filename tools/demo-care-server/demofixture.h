#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// The demo facility, made in code: one store with one care home of two units, four staff
// users (three of the ordinary role group, a supervisor of another one), 120 residents with allergies,
// metadata and order pages, the paper forms, admission books, LU codes and the print service. Everything
// follows from the resident's number and the moment the fixture is made for, so two fixtures of one moment
// hold the same data; the pages it makes up for that moment's day were all written before it.
class DemoFixture
{
public:
    struct User
    {
        QString userName;
        QString userCode;
        QString roleCode;
        QString name;
        QString email;
        QString phone;
        QString pin; // four digits; also unlocks the lock page
        QString password; // empty: the user logs in with the PIN only
        QString roleGroup = QStringLiteral("APP_USER");
        // Outside the ordinary role group: the role's name in the master data, with which the
        // web manager takes the user's PIN.
        QString roleName;
    };

    static constexpr int kResidentCount = 120;
    static const QString kSupervisorGroup;
    static const QString kStoreCode;
    static const QString kFacilityCode;

    // now: the moment the data is made for; the order pages and binder lists are dated back from
    // its day. formBase: the server's address; the form images are linked below it at
    // /forms/<version code>.png.
    DemoFixture(const QDateTime &now, const QUrl &formBase);

    QList<User> &users() { return m_users; }
    const QList<User> &users() const { return m_users; }
    // Null when no user has that name, code or e-mail address.
    User *userNamed(const QString &userName);
    User *userWithCode(const QString &userCode);
    User *userWithEmail(const QString &email);

    QJsonArray stores() const;
    QJsonArray facilities(const QString &storeCode) const;
    QJsonArray units(const QString &facilityCode) const;
    bool knownUnit(const QString &unitCode) const;
    QJsonArray accessData() const;
    // The master-PIN records {role_group_code, role_code, role_name, pin} of the users outside the
    // ordinary role group: their PINs unlock a tablet locked down by wrong PINs, and log in to the
    // web manager under the role's name. The PINs are plain here.
    QJsonArray masterPins() const;
    QJsonArray supportContacts() const;
    QJsonArray machineData() const;
    QJsonArray printServices() const;
    QJsonArray luCodes() const;

    // responseData of the paper types reply: "paperTypeData", "instructionData", "fieldsData".
    QJsonObject paperTypes() const;
    // Version codes of the three forms, in the order prescription, admission 1, admission 2.
    static QStringList formVersionCodes();
    static QString formTitle(const QString &versionCode);

    // Residents in list order; page counts from 1.
    QJsonArray residents(int page, int limit) const;
    // The record of one resident; empty when the code is unknown.
    QJsonObject resident(const QString &patientCode) const;
    // The "patientMetadata" element of one order page (prescription or admission); empty when
    // the code is unknown.
    QJsonObject orderPage(const QString &pageInfoCode) const;

    // Binder lists: the prescription pages between two days (both included), paged; the
    // admission books, paged; the viewer's prescriptions and admission pages between two days.
    QJsonArray prescriptionBinder(const QDate &from, const QDate &to, int page, int limit) const;
    int prescriptionCount() const;
    QJsonArray admissionBooks(int page, int limit) const;
    int bookCount() const;
    QJsonArray viewer(const QDate &from, const QDate &to) const;

    // The page a tablet sent (the items of its upload, its ink, when it arrived), folded into
    // the data as a care server shows what it received: a page the fixture knows keeps its ink
    // and gets the sent ink added; a prescription page new to the server becomes a new page of
    // its resident (a later upload of the same tablet page goes to that page). The page's time
    // becomes the time it was written, and its history names the upload. The same ink sent
    // twice is added once. Answers the resident's and the page's code; empty codes when the
    // page was not folded (an unknown resident, a page of a new admission book).
    struct PageCodes
    {
        QString patientCode;
        QString pageInfoCode;
    };
    PageCodes receivePage(const QJsonObject &items, const QString &ink, const QDateTime &received);

private:
    struct Page
    {
        QString pageInfoCode;
        int resident = 0; // index into the residents
        QDateTime used;
        QString versionCode;
        QString typeCode;
        QString bookId; // admission pages only
        QString bookNo;
        int pageNo = 0;
        bool drawn = true; // carries the made-up ink of the demo
        QDateTime drawnAt; // when the made-up ink was written, once the page was written again
        QStringList receivedInk; // each upload's ink, in the order they came
        QJsonArray receivedHistory; // a transaction entry for each upload
    };

    // When a made-up page of the day daysBack before today was written: at time of that day. The
    // times of today are moved, in their order, into the part of the day that has passed.
    QDateTime madeUpTime(int daysBack, const QTime &time) const;
    QJsonObject residentRecord(int index) const;
    QJsonObject residentMetadata(int index) const;
    QJsonObject pageRecord(const Page &page) const;
    QJsonObject binderOrder(const Page &page) const;
    QString formUrl(const QString &versionCode) const;
    const Page *findPage(const QString &pageInfoCode) const;
    Page *pageFor(const QJsonObject &items);
    int residentIndex(const QString &patientCode) const;
    QList<Page> pagesOf(int resident) const;

    QDateTime m_now;
    QDate m_today;
    QUrl m_formBase;
    QList<User> m_users;
    QList<Page> m_prescriptionPages; // newest first
    QList<Page> m_admissionPages; // by book, newest book first
    QHash<QString, QString> m_newPageCodes; // a tablet's code of a new page to the server's
};
