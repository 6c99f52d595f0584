/*
 * Allow-list of setting names the pages may read, built once from the keys' string forms; any
 * other name is refused.
 */
#include "pagesettings.h"

#include "vocabulary.h"

#include <QSet>

namespace PageSettings {

bool readable(const QString &key)
{
    static const QSet<QString> names = [] {
        QSet<QString> result;
        for (SettingsKeys k :
            { MACHINE_NO, STORE_NAME, FACILITY_NAME, UNIT_NAME, USER_NAME, LOGOUT, SWITCH_USER })
            result.insert(SETTINGS_KEYS_TO_STR.value(k));
        return result;
    }();
    return names.contains(key);
}

} // namespace PageSettings
