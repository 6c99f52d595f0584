/*
 * Takes a scripted user through a new tablet's configuration and login. Each step calls a tablet
 * adapter API and then hands a condition on the adapter's properties or the page loader's source
 * to the shared StepWaiter. The next step starts only from the previous wait's continuation. A
 * StepWaiter holds one pending step, so a new until replaces any wait still running.
 */
#include "facilitylogin.h"

#include "scripteduser.h"
#include "tabletadapter.h"

#include <QAbstractItemModel>
#include <QUrl>

Facility Facility::fromArguments(const QHash<QString, QString> &arguments)
{
    const auto text = [&arguments](const char *name) { return arguments.value(QLatin1String(name)); };
    Facility facility;
    facility.store = text("--store");
    facility.careHome = text("--care-home");
    facility.unit = text("--unit");
    facility.user = text("--user");
    facility.pin = text("--pin");
    // A missing or non-numeric --resident-count gives 0, and logIn's resident check then always
    // holds.
    facility.residentCount = text("--resident-count").toInt();
    return facility;
}

FacilityLogin::FacilityLogin(StepWaiter &steps, QObject *pages, const Facility &facility, int timeoutMs)
    : m_steps(steps)
    , m_pages(pages)
    , m_facility(facility)
    , m_timeoutMs(timeoutMs)
{
}

void FacilityLogin::awaitConfigurationPage(std::function<void()> then)
{
    m_steps.until(
        QStringLiteral("the configuration page with the stores"),
        [this] { return onPage("configPage.qml") && listed("stores", m_facility.store); }, std::move(then),
        m_timeoutMs);
}

void FacilityLogin::configure(std::function<void()> then)
{
    // Each API call comes before the wait whose condition it should make true; an entry that never
    // appears in its list ends the run as STUCK after m_timeoutMs.
    tablet_adapter->getFacilities_api(m_facility.store);
    m_steps.until(
        QStringLiteral("the care homes"), [this] { return listed("facilities", m_facility.careHome); },
        [this, then = std::move(then)] {
            tablet_adapter->getunits_api(m_facility.careHome);
            m_steps.until(
                QStringLiteral("the units"), [this] { return listed("units", m_facility.unit); },
                [this, then] {
                    tablet_adapter->configureDevice_api(
                        m_facility.store, m_facility.careHome, m_facility.unit);
                    m_steps.until(
                        QStringLiteral("the login page"),
                        [this] { return onPage("LoginPage.qml") && listed("users", m_facility.user); }, then,
                        m_timeoutMs);
                },
                m_timeoutMs);
        },
        m_timeoutMs);
}

void FacilityLogin::logIn(const QString &what, std::function<bool()> ready, std::function<void()> then)
{
    // A rejected PIN ends the program at once: stuck() does not return.
    if (!tablet_adapter->checkValidUser_api(m_facility.user, m_facility.pin))
        m_steps.stuck(QStringLiteral("the login"));
    m_steps.until(
        what,
        [this, ready = std::move(ready)] {
            // All of these must hold in the same poll; a null ready counts as met. Example: with
            // 12 expected residents, a model of 11 rows keeps the wait going.
            return onPage("LoadingPage.qml") && !tablet_adapter->getBlankPaperPath().isEmpty()
                && residentCount() >= m_facility.residentCount && (!ready || ready());
        },
        [this, then = std::move(then)] {
            // The sync is confirmed only after the loading-page condition held and a frame was
            // drawn after it.
            tablet_adapter->dataSynced();
            m_steps.until(
                QStringLiteral("the main window"), [this] { return onPage("AppWindow.qml"); }, then,
                m_timeoutMs);
        },
        m_timeoutMs);
}

bool FacilityLogin::onPage(const char *file) const
{
    // Only the file name of the loader's source URL is compared, so the folder the page comes from
    // does not matter.
    return m_pages->property("source").toUrl().fileName() == QLatin1String(file);
}

int FacilityLogin::residentCount()
{
    auto *model
        = qobject_cast<QAbstractItemModel *>(tablet_adapter->property("residentModel").value<QObject *>());
    // Without a resident model, or with one that is not an item model, the count is 0.
    return model ? model->rowCount() : 0;
}

bool FacilityLogin::listed(const char *property, const QString &entry)
{
    // Needs an exact match of a whole entry; a property the adapter lacks gives an empty list and
    // so false.
    return tablet_adapter->property(property).toStringList().contains(entry);
}
