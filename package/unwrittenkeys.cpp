/*
 * Erases each key whose hand-over is at or below written; later hand-overs stay.
 */
#include "unwrittenkeys.h"

void UnwrittenKeys::forgetWritten(quint64 written)
{
    for (auto it = m_keys.begin(); it != m_keys.end();) {
        if (it.value() <= written)
            it = m_keys.erase(it);
        else
            ++it;
    }
}
