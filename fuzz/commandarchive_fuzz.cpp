// The listing of a command archive that the remote command runner judges before it unpacks
// the archive: the output of "tar -tf" and of "tar -tvf" (as the runner decodes them),
// separated by a zero byte. An archive that is let through has only plain files and folders
// with relative names free of "..": anything else let through is a finding.

#include "commandarchive.h"
#include "fuzztarget.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzTarget::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const int split = input.indexOf('\0');
    const QString names = QString::fromUtf8(split < 0 ? input : input.left(split));
    const QString verbose = split < 0 ? QString() : QString::fromUtf8(input.mid(split + 1));

    const QStringList members = CommandArchive::listingLines(names);
    const QStringList longListing = CommandArchive::listingLines(verbose);
    if (!CommandArchive::refusal(members, longListing).isEmpty())
        return 0;
    if (members.isEmpty() || members.size() != longListing.size())
        qFatal("an archive with %d names and %d listed members was let through", int(members.size()),
            int(longListing.size()));
    for (int i = 0; i < members.size(); ++i) {
        const QString &name = members.at(i);
        if (name.startsWith(QLatin1Char('/')) || name.split(QLatin1Char('/')).contains(QStringLiteral("..")))
            qFatal("the member name %s was let through", qPrintable(name));
        if (!longListing.at(i).startsWith(QLatin1Char('-'))
            && !longListing.at(i).startsWith(QLatin1Char('d')))
            qFatal("the member %s of type %s was let through", qPrintable(name),
                qPrintable(longListing.at(i).left(1)));
    }
    return 0;
}
