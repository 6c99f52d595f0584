#include "shellfacade.h"

#include "epaperstats.h"
#include "rmusersettings.h"
#include "vocabulary.h"

#include <QCoreApplication>

ShellFacade *tablet_adapter = nullptr;

ShellFacade::ShellFacade(QObject *parent)
    : QObject(parent)
{
    registerVocabularyMetaTypes();
    // The process-wide stores of this pass; the entry point deletes them after the facade.
    epaper_settings = RMUserSettings::instance();
    epaper_stats = new EPaperStats(EPaperStats::defaultPath(), QSettings::IniFormat);
}

ShellFacade::~ShellFacade() = default;

void ShellFacade::restartApplication()
{
    QCoreApplication::exit(RestartExitCode);
}
