#pragma once
// Which language file the generator's windows read.
#include <QString>

// "lang_listsmith.ini" of the current language, or the one of "En" when it has none.
QString GenLangFileName();
// The player's "lang.ini" of the current language, or the one of "En" when it has none.
QString PlayerLangFileName();

namespace vc::ls {

// While it lives the program's language file is the player's "lang.ini": the shared item
// dialogs translate themselves from the program's file. The name before comes back when
// it ends, also when the dialog raised.
class TPlayerLangScope
{
public:
    TPlayerLangScope();
    ~TPlayerLangScope();
    TPlayerLangScope(const TPlayerLangScope &) = delete;
    TPlayerLangScope &operator=(const TPlayerLangScope &) = delete;

private:
    QString FOld;
};

} // namespace vc::ls
