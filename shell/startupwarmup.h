#pragma once

#include <future>

// Readies, on threads of their own, process-wide parts of Qt that take long to set up the first
// time and that the start needs only later: the network bearer plugins (the first network manager
// loads them and asks the system bus about the device's connections), the font database (the first
// font reads the fontconfig setup and lists the system's fonts) and the image format plugins (the
// first picture of a format Qt does not read itself loads them all, the vector one with its
// libraries). Meanwhile the start goes on with its own work; a later use waits for a part that is
// not ready yet. All three are used from any thread by design. The object waits for them before
// it goes.
class StartupWarmUp
{
public:
    StartupWarmUp();
    ~StartupWarmUp();

    StartupWarmUp(const StartupWarmUp &) = delete;
    StartupWarmUp &operator=(const StartupWarmUp &) = delete;

    // Waits for all parts.
    void wait();

private:
    std::future<void> m_network;
    std::future<void> m_fonts;
    std::future<void> m_images;
};
