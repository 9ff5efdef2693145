/*
 * Fills the new system settings with the default equalizer bands.
 */
#include "core/settingbases.h"

TSystemIniBase::TSystemIniBase(QObject *AOwner) : QObject(AOwner), EQBands(new TEQBands(this))
{
    for (int f : DefaultBands)
        EQBands->Add()->CenterFreq = f;
}
