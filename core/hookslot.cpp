#include "core/hookslot.h"

namespace vc {

QStringList UnsetHookNames(std::span<const HookSlot> ASlots)
{
    QStringList out;
    for (const HookSlot &s : ASlots)
        if (!s.IsSet || !s.IsSet())
            out << QString::fromLatin1(s.Name);
    return out;
}

QString UnsetHooksLine(const QStringList &ANames)
{
    return QStringLiteral("Unset hooks: ") + (ANames.isEmpty() ? QStringLiteral("none") : ANames.join(QStringLiteral(", ")));
}

} // namespace vc
