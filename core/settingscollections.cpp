/*
 * Copies settings items field by field, keeps a tab's group names sorted, and packs the
 * automatic-level record into a fixed byte layout and back. Each AssignTo first passes its
 * destination through DestAs, which either yields the right type or throws, so a mismatched copy
 * fails before any field is written. ToBytes and FromBytes share one set of offsets and must be
 * changed together.
 */
#include "core/settingscollections.h"

#include "core/formatting.h"

#include <cmath>
#include <cstring>

namespace {

template <class T>
T *DestAs(const TCollectionItem *ASource, TCollectionItem *ADest)
{
    // Gives null for another class and for a null ADest alike; a class derived from T is accepted.
    T *d = qobject_cast<T *>(ADest);
    if (!d)
        throw Exception(QStringLiteral("Cannot assign a %1 to a %2")
                            .arg(QLatin1String(ASource->metaObject()->className()),
                                 QLatin1String(ADest ? ADest->metaObject()->className() : "nil")));
    // Never null, so the AssignTo methods use the result unchecked.
    return d;
}

} // namespace

void TPlFileType::AssignTo(TCollectionItem *ADest) const
{
    TPlFileType *d = DestAs<TPlFileType>(this, ADest);
    d->Amp = Amp;
    d->Mix = Mix;
    d->FadeOut = FadeOut;
    d->FadeIn = FadeIn;
    d->IsMix = IsMix;
    d->IsFadeOut = IsFadeOut;
    d->IsFadeIn = IsFadeIn;
    d->DoNotSendTitle = DoNotSendTitle;
    d->IncludeInReport = IncludeInReport;
    d->MixPointDetect = MixPointDetect;
    d->StartFadeoutOnMix = StartFadeoutOnMix;
    d->DoNotMix = DoNotMix;
    d->OverrideMix = OverrideMix;
    d->CustomTitleFormat = CustomTitleFormat;
    d->CustomTitleFormatStr = CustomTitleFormatStr;
    d->VoiceTrack = VoiceTrack;
    d->MusicTrack = MusicTrack;
    d->UseBed = UseBed;
    d->BedFilename = BedFilename;
    d->BedLevel = BedLevel;
    d->SkipAfterScheduled = SkipAfterScheduled;
    d->SkipAfterFileTypes = SkipAfterFileTypes;
    d->SkipFTList = SkipFTList;
    d->IdentSearch = IdentSearch;
    d->FileTypeFolders = FileTypeFolders;
}

void TRemoteUser::AssignTo(TCollectionItem *ADest) const
{
    TRemoteUser *d = DestAs<TRemoteUser>(this, ADest);
    d->Username = Username;
    d->Password = Password;
    d->Permissions = Permissions;
}

// Entry i belongs to column i of the collection, hidden columns included; columns at positions 2,
// 0 and 1 give [2, 0, 1], not a sorted list.
QList<int> TMyColumns::GetOrderArray() const
{
    QList<int> a;
    for (int i = 0; i < Count(); ++i)
        a << GetItem(i)->Pos;
    return a;
}

QList<int> TMyColumns::GetWidthArray() const
{
    QList<int> a;
    for (int i = 0; i < Count(); ++i)
        a << GetItem(i)->Width;
    return a;
}

// The base is built first, so this object can already serve as the owner of Cols, which starts
// without columns.
TPlaylistTab::TPlaylistTab(TCollection *ACollection) : TCollectionItem(ACollection), Cols(new TMyColumns(this)) {}

// Adds the names one by one so that a list in any order ends up sorted and without duplicates. The
// first spelling wins: "news", "Ads", "NEWS" become "Ads", "news".
void TPlaylistTab::SetScheduleMinGroups(const QStringList &AValue)
{
    FScheduleMinGroups.clear();
    for (const QString &g : AValue)
        AddScheduleMinGroup(g);
}

void TPlaylistTab::AddScheduleMinGroup(const QString &AGroup)
{
    // A sorted list without duplicates, compared without regard to case.
    auto it = std::lower_bound(FScheduleMinGroups.begin(), FScheduleMinGroups.end(), AGroup,
                               [](const QString &a, const QString &b) {
                                   // Must order names just as the equality test below compares
                                   // them; otherwise the search could stop beside an equal name
                                   // and a duplicate would get in.
                                   return QString::compare(a, b, Qt::CaseInsensitive) < 0;
                               });
    if (it != FScheduleMinGroups.end() && QString::compare(*it, AGroup, Qt::CaseInsensitive) == 0)
        return;
    // The found position is the first name not less than AGroup, or the end, so inserting there
    // keeps the order without sorting again.
    FScheduleMinGroups.insert(it, AGroup);
}

// The destination keeps its own Cols, so two tabs never share one owned column collection.
void TPlaylistTab::AssignTo(TCollectionItem *ADest) const
{
    TPlaylistTab *d = DestAs<TPlaylistTab>(this, ADest);
    d->Caption = Caption;
    d->FileName = FileName;
    d->TabType = TabType;
}

void TIntegerItem::AssignTo(TCollectionItem *ADest) const
{
    DestAs<TIntegerItem>(this, ADest)->Value = Value;
}

void TStringItem::AssignTo(TCollectionItem *ADest) const
{
    DestAs<TStringItem>(this, ADest)->Value = Value;
}

void TFXParams::Reset()
{
    AutoAmpPreset.target_lev = 1.0f;
    // About 0.0355, which as an amplitude is -29 dB (20 * -1.45).
    AutoAmpPreset.quiet_lev = float(std::pow(10.0, -1.45));
    AutoAmpPreset.rate = 0.1f;
    AutoAmpPreset.delay = 1.0f;
}

QByteArray TFXParams::ToBytes() const
{
    QByteArray b(PackedSize, '\0');
    b[0] = AutoAmpOn ? 1 : 0;
    const float f[4] = {AutoAmpPreset.target_lev, AutoAmpPreset.quiet_lev, AutoAmpPreset.rate, AutoAmpPreset.delay};
    for (int i = 0; i < 4; ++i) {
        quint32 bits;
        // Takes the float's bit pattern without breaking the aliasing rules; the shifts then write
        // the low byte first on any machine. 1.0 is 0x3F800000 and becomes 00 00 80 3F.
        std::memcpy(&bits, &f[i], 4);
        for (int k = 0; k < 4; ++k)
            b[1 + i * 4 + k] = char((bits >> (8 * k)) & 0xFF);
    }
    // Cut after the conversion, so the limit counts bytes: at most 50 from offset 18, ending
    // exactly at 68. Shorter names leave zeros behind them.
    const QByteArray name = vc::StringToAnsi(AutoAmpPrs).left(MaxNameLength);
    b[17] = char(name.size());
    std::memcpy(b.data() + 18, name.constData(), size_t(name.size()));
    return b;
}

bool TFXParams::FromBytes(const QByteArray &ABytes)
{
    if (ABytes.size() != PackedSize)
        return false;
    float f[4];
    for (int i = 0; i < 4; ++i) {
        quint32 bits = 0;
        // Without the quint8 cast a byte of 0x80 or more could be sign-extended and set all the
        // higher bits.
        for (int k = 0; k < 4; ++k)
            bits |= quint32(quint8(ABytes[1 + i * 4 + k])) << (8 * k);
        std::memcpy(&f[i], &bits, 4);
    }
    AutoAmpOn = ABytes[0] != 0;
    AutoAmpPreset = {f[0], f[1], f[2], f[3]};
    // A length byte above 50, say 200, is taken as 50, which keeps the name inside the record.
    const int len = qMin(int(quint8(ABytes[17])), MaxNameLength);
    AutoAmpPrs = vc::AnsiToString(ABytes.mid(18, len));
    return true;
}
