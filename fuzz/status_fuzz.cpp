// The readers of the device's status commands: one command's output (as the command runner
// decodes it) read as the ping summary, the battery script's reading, the network hardware
// listing and the firewall report.

#include "fuzztarget.h"
#include "statusparsers.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzTarget::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString output = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const StatusParsers::PingResult ping = StatusParsers::parsePing(output);
    if (ping.loss < 0 || ping.loss > 100 || (ping.gotThrough && ping.loss != 0))
        qFatal("ping: a loss of %d %% read as %s", ping.loss, ping.gotThrough ? "through" : "not through");
    StatusParsers::parseBattery(output);
    StatusParsers::parseDriverVersion(output);
    StatusParsers::parseFirewallActive(output);
    return 0;
}
