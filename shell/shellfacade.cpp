#include "shellfacade.h"

#include <QCoreApplication>

ShellFacade *tablet_adapter = nullptr;

ShellFacade::ShellFacade(QObject *parent)
    : QObject(parent)
{
}

ShellFacade::~ShellFacade() = default;

void ShellFacade::restartApplication()
{
    QCoreApplication::exit(RestartExitCode);
}
