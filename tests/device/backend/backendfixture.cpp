/*
 * Runs a device back end for tests over a fake device installed in the test environment's
 * application folder, with one CannedRunner that records every command and lives as long as the
 * fixture. start() first deletes any running back end, can route unanswered commands to a real
 * ProcessCommandRunner, and gives the back end a function that returns a copy of the interface
 * list. setInterfaces changes that list from the test thread under the shared mutex.
 */
#include "backendfixture.h"

#include "backendoptions.h"
#include "epaperstats.h"
#include "rmbackend.h"
#include "rmusersettings.h"

#include <QMetaObject>
#include <QMutexLocker>

BackEndFixture::BackEndFixture()
    : m_device(m_env.app())
    , m_runner(std::make_shared<CannedRunner>())
    , m_interfacesMutex(std::make_shared<QMutex>())
    , m_interfaces(std::make_shared<QList<LocalAddresses::Interface>>())
{
    // Without the fake tools no test here means anything, so construction ends the process.
    if (!m_device.install())
        qFatal("the fake device tools could not be installed");
}

BackEndFixture::~BackEndFixture()
{
    stop();
}

RMBackEnd *BackEndFixture::start()
{
    return start(Options());
}

RMBackEnd *BackEndFixture::start(const Options &options)
{
    // Deletes any earlier back end first, so two never run at once.
    stop();
    if (options.realCommands) {
        auto real = std::make_shared<ProcessCommandRunner>();
        // The fallback stays on the shared runner, so later starts of this fixture keep using real
        // commands even without realCommands.
        m_runner->setFallback([real](const CannedRunner::Call &call) {
            return real->run(call.program, call.arguments, call.timeoutMs);
        });
    }
    BackEndOptions backEndOptions;
    backEndOptions.runner = m_runner;
    backEndOptions.shutdownPauseMs = options.shutdownPauseMs;
    backEndOptions.sleepPauseMs = options.sleepPauseMs;
    backEndOptions.endWaitMs = options.endWaitMs;
    // Captures the shared pointers, not the fixture, and copies the list under the lock, so a
    // concurrent setInterfaces never changes it mid-read.
    backEndOptions.interfaces = [mutex = m_interfacesMutex, interfaces = m_interfaces] {
        QMutexLocker locker(mutex.get());
        return *interfaces;
    };
    m_backEnd = new RMBackEnd(backEndOptions);
    return m_backEnd;
}

void BackEndFixture::stop()
{
    delete m_backEnd;
    m_backEnd = nullptr;
}

void BackEndFixture::onBackEndThread(const std::function<void()> &f) const
{
    // Blocks until f has run on the back end's thread; it needs a started back end.
    QMetaObject::invokeMethod(m_backEnd, f, Qt::BlockingQueuedConnection);
}

void BackEndFixture::setInterfaces(const QList<LocalAddresses::Interface> &interfaces)
{
    QMutexLocker locker(m_interfacesMutex.get());
    *m_interfaces = interfaces;
}

QStringList BackEndFixture::programsOutsideBin() const
{
    // With device root "/r", only programs directly in "/r/bin/" count as inside.
    return m_runner->programsOutside(deviceRoot() + QStringLiteral("/bin"));
}
