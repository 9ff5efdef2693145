/*
 * Fills the compact track records the engine works on and keeps the state a run shares across the
 * program: one random generator and one abort flag. Seeding and drawing take the same mutex, so a
 * fixed seed repeats a playlist only while the draws are made in the same order. Category look-ups
 * try the preset before the global list, and either may be null.
 */
#include "generator/gen_model.h"

#include "playback/trackselector.h"

#include <QDateTime>
#include <QRegularExpression>
#include <mutex>

TGenTrack::TGenTrack(const TPlaylistEntry &E)
    : Duration(E.Duration), CueIn(E.CueIn), CueOut(E.CueOut), MixPoint(E.MixPoint), MixStart(E.MixStart),
      Rating(E.Rating), Gender(E.Gender), PlayCount(E.PlayCount), DisableSong(E.DisableSong), TrackId(E.TrackId),
      Filename(E.Filename), Title(E.Title), Artist(E.Artist), Album(E.Album), Year(E.Year), Genre(E.Genre),
      DateAdded(E.DateAdded), DateLastPlayed(E.DateLastPlayed)
{
    // The braces fill TGenTrackRare by position, so they must follow the order of its fields; six
    // empty texts allocate nothing.
    if (!(E.Comment.isEmpty() && E.Language.isEmpty() && E.BPM.isEmpty() && E.TagsList.isEmpty() &&
          E.StartDate.isEmpty() && E.EndDate.isEmpty()))
        FRare.reset(new TGenTrackRare{E.Comment, E.Language, E.BPM, E.TagsList, E.StartDate, E.EndDate});
}

const TGenTrackRare &TGenTrack::Rare() const
{
    // One shared empty record answers for tracks without rare fields, so reading never allocates.
    static const TGenTrackRare none;
    return FRare ? *FRare : none;
}

TGenTrackRare &TGenTrack::SetRare()
{
    if (!FRare)
        FRare = std::make_unique<TGenTrackRare>();
    return *FRare;
}

int32_t TGenTrack::RealDuration() const
{
    // With CueIn 5000 and CueOut 200000 the length is 195000, whatever Duration says; a cue out
    // before the cue in gives 0.
    const int64_t r = int64_t(CueOut >= 0 ? CueOut : Duration) - (CueIn >= 0 ? CueIn : 0);
    return r > 0 ? int32_t(r) : 0;
}

std::unique_ptr<TPlaylistEntryEx> TPlaylistEntryEx::Clone() const
{
    auto r = std::make_unique<TPlaylistEntryEx>(T);
    r->Priority = Priority;
    r->Overlap = Overlap;
    r->Cnt = Cnt;
    return r;
}

namespace {
std::atomic<bool> GAbort{false};

struct TEngineRandom
{
    std::mutex Lock;
    vc::TMersenneTwister Gen;
};
TEngineRandom &EngineRandom()
{
    static TEngineRandom r;
    return r;
}
} // namespace

void SetGenAbort(bool AValue)
{
    // Relaxed order is enough because the flag publishes no other data.
    GAbort.store(AValue, std::memory_order_relaxed);
}

bool GenAborted()
{
    return GAbort.load(std::memory_order_relaxed);
}

void SeedGeneratorRandom()
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // Folds the clock's high half into the low one before the cut to 32 bits.
    SeedGeneratorRandom(uint32_t(ms ^ (ms >> 32)));
}

void SeedGeneratorRandom(uint32_t ASeed)
{
    std::lock_guard g(EngineRandom().Lock);
    EngineRandom().Gen.Seed(ASeed);
}

int64_t MTRandomRange(int64_t AN)
{
    std::lock_guard g(EngineRandom().Lock);
    return EngineRandom().Gen.NextInt(AN);
}

QString StripBracketSuffix(const QString &ATitle)
{
    // A match ends at the first closing bracket, so "A (b (c) d)" keeps its " d)".
    static const QRegularExpression re(QStringLiteral("\\([^\\)]+\\)"));
    QString s = ATitle;
    s.remove(re);
    return s.trimmed();
}

static TCategory *LastWithId(const QString &AId, const TGenSettings *S)
{
    if (!S)
        return nullptr;
    TCategory *found = nullptr;
    for (int i = 0; i < S->GetCategories()->Count(); ++i)
        if (TCategory *c = S->GetCategories()->Items(i); c->CategoryID == AId)
            found = c;
    return found;
}

TCategory *FindCategoryById(const QString &AId, const TGenSettings *APreset, const TGenSettings *AGlobal)
{
    if (TCategory *c = LastWithId(AId, APreset))
        return c;
    return LastWithId(AId, AGlobal);
}

TCategory *FindCategoryById(const QString &AId)
{
    return FindCategoryById(AId, GenSettings(), GlobalCategories());
}
