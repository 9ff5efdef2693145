/*
 * Collects the names of unset hooks by calling each slot's callbacks afresh, then joins them into
 * one line of text.
 */
#include "core/hookslot.h"

namespace vc {

QStringList UnsetHookMembers(std::initializer_list<HookMember> AMembers)
{
    QStringList out;
    for (const HookMember &m : AMembers)
        if (!m.Set)
            out << QString::fromLatin1(m.Name);
    return out;
}

QStringList UnsetHookNames(std::span<const HookSlot> ASlots)
{
    QStringList out;
    for (const HookSlot &s : ASlots) {
        const QString name = QString::fromLatin1(s.Name);
        if (s.UnsetMembers) {
            const QStringList members = s.UnsetMembers();
            for (const QString &m : members)
                out << name + u'.' + m;
            // A group with no unset members still falls through to be listed by its own name when
            // its IsSet returns false.
            if (!members.isEmpty() || !s.IsSet || s.IsSet())
                continue;
        }
        // Without UnsetMembers, a null IsSet counts as unset, so the slot is listed.
        if (!s.IsSet || !s.IsSet())
            out << name;
    }
    return out;
}

QString UnsetHooksLine(const QStringList &ANames)
{
    return QStringLiteral("Unset hooks: ") + (ANames.isEmpty() ? QStringLiteral("none") : ANames.join(QStringLiteral(", ")));
}

} // namespace vc
