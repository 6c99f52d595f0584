#pragma once

#include <QProcessEnvironment>

// The environment for a child process that the test kills without warning. In the sanitizer
// build the child's allocations record their stacks the fast way (by frame pointers) instead of
// unwinding each one in full: only a leak report needs the full stacks (to match the
// suppressions through Qt's frames), and a killed child never makes one. Any error it meets is
// still reported, with shorter allocation stacks. Elsewhere the environment is this process's.
inline QProcessEnvironment killedChildEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString asan = QStringLiteral("ASAN_OPTIONS");
    if (environment.contains(asan))
        environment.insert(asan, environment.value(asan) + QStringLiteral(":fast_unwind_on_malloc=1"));
    return environment;
}
