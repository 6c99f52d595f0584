// The web manager's template engine. An input is a template text, then a line "----", then
// one operation per line, as the controllers call them:
//   set NAME=VALUE      setVariable (a NAME with braces is skipped: no caller uses one)
//   loop NAME COUNT     loop, COUNT held to 0..3 so that nested loops stay small
// The text is taken (toString) after the operations. A template whose variables are never set
// and whose loops never run comes out exactly as it went in.

#include "fuzztarget.h"
#include "template.h"
#include "templateloader.h"

#include <QStringList>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzTarget::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const int split = input.indexOf(QLatin1String("\n----\n"));
    const QString text = split < 0 ? input : input.left(split);
    const QStringList operations
        = split < 0 ? QStringList() : input.mid(split + 6).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    Template page(text, QStringLiteral("fuzz"));
    page.enableWarnings();
    bool changed = false;
    int loops = 0;
    for (const QString &operation : operations) {
        if (operation.startsWith(QLatin1String("set "))) {
            const int eq = operation.indexOf(QLatin1Char('='));
            const QString name = operation.mid(4, eq < 0 ? -1 : eq - 4);
            if (name.contains(QLatin1Char('{')) || name.contains(QLatin1Char('}')))
                continue; // no caller names a variable so
            changed = page.setVariable(name, eq < 0 ? QString() : operation.mid(eq + 1)) > 0 || changed;
        } else if (operation.startsWith(QLatin1String("loop ")) && loops < 4) {
            ++loops;
            const int blank = operation.lastIndexOf(QLatin1Char(' '));
            const QString name = operation.mid(5, blank > 4 ? blank - 5 : -1);
            const int count = blank > 4 ? qBound(0, operation.mid(blank + 1).toInt(), 3) : 1;
            changed = page.loop(name, count) > 0 || changed;
        }
    }
    const QString out = page.toString();
    if (!changed && out != text)
        qFatal("a template without variables or loops changed its text");

    // The other text a request hands to the engine's side: the Accept-Language value and
    // the quiz placeholders of a loaded template.
    TemplateLoader::localeCandidates(text);
    QString quiz = text;
    TemplateLoader::injectNextQuestion(quiz);
    return 0;
}
