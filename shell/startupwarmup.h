#pragma once

#include <future>

// Readies, on threads of their own, two process-wide parts of Qt that take long to set up the first
// time and that the start needs only later: the network bearer plugins (the first network manager
// loads them and asks the system bus about the device's connections) and the font database (the
// first font reads the fontconfig setup and lists the system's fonts). Meanwhile the start goes on
// with its own work; a later use waits for a part that is not ready yet. Both are used from any
// thread by design. The object waits for both before it goes.
class StartupWarmUp
{
public:
    StartupWarmUp();
    ~StartupWarmUp();

    StartupWarmUp(const StartupWarmUp &) = delete;
    StartupWarmUp &operator=(const StartupWarmUp &) = delete;

    // Waits for both parts.
    void wait();

private:
    std::future<void> m_network;
    std::future<void> m_fonts;
};
