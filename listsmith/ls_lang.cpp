/*
 * Finds the language files with English as the fallback, and swaps the program's language file for
 * the length of a scope.
 */
#include "listsmith/ls_lang.h"

#include "core/datafolder.h"

#include <QFile>

namespace {
QString LangFileOrEn(const QString &AName)
{
    const QString f = GetLangFileName(AName);
    if (QFile::exists(f))
        return f;
    return AppDir() + QStringLiteral("Lang/En/") + AName;
}
} // namespace

QString GenLangFileName() { return LangFileOrEn(QStringLiteral("lang_listsmith.ini")); }
QString PlayerLangFileName() { return LangFileOrEn(QStringLiteral("lang.ini")); }

namespace vc::ls {

// The old name is stored before the change, so nested scopes unwind in order.
TPlayerLangScope::TPlayerLangScope() : FOld(ProgramLangFileName())
{
    SetProgramLangFileName(QStringLiteral("lang.ini"));
}

TPlayerLangScope::~TPlayerLangScope() { SetProgramLangFileName(FOld); }

} // namespace vc::ls
