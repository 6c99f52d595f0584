/*
 * Carries out process requests for the running application: the event loop ends through
 * QCoreApplication, and reboot and power-off run the functions given at construction.
 */
#include "processcontrol.h"

#include <QCoreApplication>
#include <QThread>

ApplicationProcessControl::ApplicationProcessControl(
    std::function<void()> reboot, std::function<void()> powerOff)
    : m_reboot(std::move(reboot))
    , m_powerOff(std::move(powerOff))
{
}

void ApplicationProcessControl::exitEventLoop(int exitCode)
{
    QCoreApplication::exit(exitCode);
}

void ApplicationProcessControl::rebootDevice()
{
    m_reboot();
}

void ApplicationProcessControl::powerOffDevice()
{
    m_powerOff();
}

void ApplicationProcessControl::pauseGuiThread(int ms)
{
    QThread::msleep(ulong(ms));
}
