#pragma once

#include <functional>

// The one place where the application ends its event loop (exit code 2 rebuilds it in the
// same process), reboots or powers off the device. The application's own control quits the
// event loop and hands reboot and power-off to the device back end, which runs the device's
// tools (on a host build only the stand-ins under the device root); tests put a recorder here,
// so nothing ends the test process or the machine.
class ProcessControl
{
public:
    virtual ~ProcessControl() = default;

    virtual void exitEventLoop(int exitCode) = 0;
    virtual void rebootDevice() = 0;
    virtual void powerOffDevice() = 0;
    // Blocks the GUI thread (before a restart that must wait for the back end's thread).
    virtual void pauseGuiThread(int ms) = 0;
};

// The application's control: QCoreApplication::exit, the two device requests as given, and a
// plain sleep of the calling thread.
class ApplicationProcessControl : public ProcessControl
{
public:
    ApplicationProcessControl(std::function<void()> reboot, std::function<void()> powerOff);

    void exitEventLoop(int exitCode) override;
    void rebootDevice() override;
    void powerOffDevice() override;
    void pauseGuiThread(int ms) override;

private:
    std::function<void()> m_reboot;
    std::function<void()> m_powerOff;
};
