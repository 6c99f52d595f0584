#include "startupwarmup.h"

#include <QFontDatabase>
#include <QNetworkConfigurationManager>

StartupWarmUp::StartupWarmUp()
    : m_network(std::async(std::launch::async, [] { const QNetworkConfigurationManager bearers; }))
    , m_fonts(std::async(std::launch::async, [] { const QFontDatabase fonts; }))
{
}

StartupWarmUp::~StartupWarmUp()
{
    wait();
}

void StartupWarmUp::wait()
{
    if (m_network.valid())
        m_network.get();
    if (m_fonts.valid())
        m_fonts.get();
}
