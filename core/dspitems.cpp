#include "core/dspitems.h"

TDSPItemC::TDSPItemC(TCollection *ACollection) : TCollectionItem(ACollection) {}

TDSPItemC::~TDSPItemC() = default;

void TDSPItemC::AssignTo(TCollectionItem *ADest) const
{
    auto *d = qobject_cast<TDSPItemC *>(ADest);
    if (!d) {
        TCollectionItem::AssignTo(ADest);
        return;
    }
    d->T = T;
    d->DispName = DispName;
    d->PluginPath = PluginPath;
    d->PluginType = PluginType;
    d->IntDSPKind = IntDSPKind;
    d->H = H;
}
