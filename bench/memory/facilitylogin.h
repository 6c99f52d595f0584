#pragma once

#include <QHash>
#include <QString>

#include <functional>

class QObject;
class StepWaiter;

// The facility a scripted user sets a new tablet up for and the user it logs in as, from the
// driver's arguments "--store", "--care-home", "--unit", "--user", "--pin" and
// "--resident-count" (the residents the facility has).
struct Facility
{
    QString store;
    QString careHome;
    QString unit;
    QString user;
    QString pin;
    int residentCount = 0;

    static Facility fromArguments(const QHash<QString, QString> &arguments);
};

// A scripted user's first steps on a new tablet, as the pages offer them: the configuration page
// (store, care home, unit) and the login with the PIN, each awaited through the user's StepWaiter
// with the time-out it gives.
class FacilityLogin
{
public:
    // pages: the main window's page loader.
    FacilityLogin(StepWaiter &steps, QObject *pages, const Facility &facility, int timeoutMs);

    // Runs then once the configuration page lists the store.
    void awaitConfigurationPage(std::function<void()> then);
    // Chooses the care home and the unit, configures the device; runs then once the login page
    // lists the user.
    void configure(std::function<void()> then);
    // Logs the user in with the PIN and waits (what says for what) on the loading page for the
    // facility's residents, the paper types and ready (when given); confirms the sync; runs then once the
    // main window shows.
    void logIn(const QString &what, std::function<bool()> ready, std::function<void()> then);

    bool onPage(const char *file) const;
    // The rows of the adapter's resident model.
    static int residentCount();

private:
    static bool listed(const char *property, const QString &entry);

    StepWaiter &m_steps;
    QObject *m_pages;
    const Facility &m_facility;
    int m_timeoutMs;
};
