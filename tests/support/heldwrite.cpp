/*
 * Runs a durable write in a child copy of the test program and keeps it paused before its rename.
 * start() launches the child with the flag, path and bytes, waits for its "held" line, and finds
 * the temporary file by comparing the target's neighbours before and after. finish() sends "go"
 * and reads the outcome; crash() kills the child, leaving the temporary behind. childMain is the
 * child's side of this line exchange.
 */
#include "heldwrite.h"

#include "durablefile.h"
#include "killedchild.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace {

const char ChildArgument[] = "--held-write";

} // namespace

HeldWrite::HeldWrite() = default;

HeldWrite::~HeldWrite() = default;

namespace {

// Lists files named after the target plus a suffix, hidden ones included, in the target's folder.
QStringList entriesBeside(const QString &path)
{
    const QFileInfo target(path);
    return target.absoluteDir().entryList(
        { target.fileName() + QStringLiteral(".*") }, QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

bool HeldWrite::start(const QString &path, const QByteArray &bytes)
{
    // The bytes travel as a command-line argument, so they pass as text.
    m_child = std::make_unique<LineProcess>(QCoreApplication::applicationFilePath(),
        QStringList { QLatin1String(ChildArgument), path, QString::fromUtf8(bytes) });
    m_child->process().setProcessEnvironment(killedChildEnvironment());
    // Taken before the child starts, so that only files it makes count.
    const QStringList before = entriesBeside(path);
    if (!m_child->start() || m_child->readLine() != QLatin1String("held"))
        return false;
    // The one file beside the target that the child made.
    QStringList made = entriesBeside(path);
    for (const QString &name : before)
        made.removeAll(name);
    // With no new file or several, the temporary stays empty.
    if (made.size() == 1)
        m_temporary = QFileInfo(path).absoluteDir().filePath(made.first());
    return true;
}

QString HeldWrite::temporaryFile() const
{
    return m_temporary;
}

bool HeldWrite::finish()
{
    // Any reply but "written" gives false; the child then gets up to ten seconds to exit.
    const bool written = m_child && m_child->ask(QStringLiteral("go")) == QLatin1String("written");
    if (m_child)
        m_child->process().waitForFinished(10000);
    return written;
}

bool HeldWrite::crash()
{
    if (!m_child)
        return false;
    m_child->process().kill();
    return m_child->process().waitForFinished(10000);
}

bool HeldWrite::isChild(int argc, char **argv)
{
    // Exactly four arguments: program, flag, path and bytes.
    return argc == 4 && std::strcmp(argv[1], ChildArgument) == 0;
}

int HeldWrite::childMain(int argc, char **argv)
{
    Q_UNUSED(argc)
    const QString path = QString::fromLocal8Bit(argv[2]);
    const QByteArray bytes(argv[3]);
    // Prints "held" and blocks until a line comes on stdin; end of input returns false.
    const auto heldUntilTold = [] {
        std::fputs("held\n", stdout);
        std::fflush(stdout);
        char line[16];
        return std::fgets(line, sizeof line, stdin) != nullptr;
    };
    const bool written = DurableFile::write(path, bytes, 0600, {}, heldUntilTold) == DurableFile::Written;
    std::fputs(written ? "written\n" : "failed\n", stdout);
    std::fflush(stdout);
    // The exit code mirrors the reported result.
    return written ? 0 : 1;
}
