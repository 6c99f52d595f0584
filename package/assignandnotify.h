#pragma once

#include <QObject>

#include <type_traits>
#include <utility>

// The one way C++ code changes a property that QML watches: assigns value to member and emits
// owner's notify signal, only when the value differs. Returns whether it changed.
//
//     assignAndNotify(this, m_units, units, &CloudApiEngine::unitsChanged);
template<typename Owner, typename SignalOwner, typename Member, typename Value>
bool assignAndNotify(Owner *owner, Member &member, Value &&value, void (SignalOwner::*changed)())
{
    static_assert(std::is_base_of<SignalOwner, Owner>::value, "the signal must belong to the owner");
    if (member == value)
        return false;
    member = std::forward<Value>(value);
    emit(owner->*changed)();
    return true;
}
