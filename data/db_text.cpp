/*
 * Folds, matches and compares text for SQLite, so that queries can ignore case and diacritics.
 * InstallSQLiteTextFunctions registers C callbacks on a connection; SQLite then calls them with
 * raw values, which they read as Qt text or plain bytes. The "like" callback and
 * AccentInsensitiveLike share MakePattern and MatchPattern, and the collation goes through
 * CompareNoCaseAcc, so SQL and C++ callers get the same answers. LCASE stands apart: it lowers
 * case but keeps accents. The one state kept between calls is the folded pattern that SQLite holds
 * for a statement.
 */
#include "data/db_text.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QString>

namespace vc {

namespace {

bool IsAscii(QStringView S)
{
    for (QChar c : S)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

bool IsMark(QChar c)
{
    switch (c.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// ABytes counts bytes: 10 bytes give 5 UTF-16 units. They are copied, so the result outlives
// SQLite's buffer.
QString TextOf16(const void *AData, int ABytes)
{
    if (!AData || ABytes <= 0)
        return QString();
    return QString(static_cast<const QChar *>(AData), ABytes / int(sizeof(QChar)));
}

// The pattern of one "like" call, folded once per statement.
struct TLikePattern
{
    bool Start = false; // a "%" was removed at the start
    bool End = false;   // ... at the end
    QString Folded;
};

// The cast back to the real type is needed for the QString inside to be destroyed too.
void DeletePattern(void *P) { delete static_cast<TLikePattern *>(P); }

TLikePattern MakePattern(QString APattern)
{
    TLikePattern r;
    // "%ab%" gives Start, End and "ab". A lone "%" is used up here and gives Start with an empty
    // text, which every non-empty value ends with.
    if (APattern.startsWith(u'%')) {
        r.Start = true;
        APattern.remove(0, 1);
    }
    if (APattern.endsWith(u'%')) {
        r.End = true;
        APattern.chop(1);
    }
    // Folding comes last, so a full-width percent sign, which folds to "%", is matched as text and
    // not taken for a wildcard.
    r.Folded = FoldAccentsAndCase(APattern);
    return r;
}

bool MatchPattern(const TLikePattern &P, const QString &AValue)
{
    const QString v = FoldAccentsAndCase(AValue);
    if (P.Start && P.End)
        return v.contains(P.Folded);
    if (P.End)
        return v.startsWith(P.Folded);
    if (P.Start)
        return v.endsWith(P.Folded);
    return v == P.Folded;
}

void SqlLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 2) {
        sqlite3_result_int(ctx, 1);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // SQLite passes X LIKE Y as like(Y, X), so argument 0 is the pattern. The data kept for it
    // lasts only while that argument is constant in the statement; rows after the first then find
    // it here.
    auto *pattern = static_cast<TLikePattern *>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) {
        const void *p = sqlite3_value_text16(argv[0]);
        if (!p) { // the text could not be had: no match
            sqlite3_result_int(ctx, 0);
            return;
        }
        // The text is fetched before its byte count: fetching may convert the value to UTF-16, and
        // the count must be that of the converted text.
        pattern = new TLikePattern(MakePattern(TextOf16(p, sqlite3_value_bytes16(argv[0]))));
        sqlite3_set_auxdata(ctx, 0, pattern, DeletePattern);
        // SQLite may free it at once when it cannot keep it; fetch it back.
        pattern = static_cast<TLikePattern *>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern) {
            const void *p2 = sqlite3_value_text16(argv[0]);
            const TLikePattern local = MakePattern(TextOf16(p2, sqlite3_value_bytes16(argv[0])));
            const void *v = sqlite3_value_text16(argv[1]);
            sqlite3_result_int(ctx, v && MatchPattern(local, TextOf16(v, sqlite3_value_bytes16(argv[1]))));
            return;
        }
    }
    const void *v = sqlite3_value_text16(argv[1]);
    if (!v) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    sqlite3_result_int(ctx, MatchPattern(*pattern, TextOf16(v, sqlite3_value_bytes16(argv[1]))) ? 1 : 0);
}

void SqlLCase(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const unsigned char *s = sqlite3_value_text(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    if (!s) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    // Searches call this for every row: plain ASCII is done in place of the text.
    bool upper = false;
    for (int i = 0; i < n; ++i) {
        if (s[i] >= 0x80) {
            // One byte outside ASCII sends the whole text through QString: "É" becomes "é".
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since out is gone after the return.
            const QByteArray out = QString::fromUtf8(reinterpret_cast<const char *>(s), n).toLower().toUtf8();
            sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
            return;
        }
        upper = upper || (s[i] >= 'A' && s[i] <= 'Z');
    }
    if (!upper) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    auto *out = static_cast<char *>(sqlite3_malloc(n + 1));
    if (!out) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    for (int i = 0; i < n; ++i)
        out[i] = (s[i] >= 'A' && s[i] <= 'Z') ? char(s[i] - 'A' + 'a') : char(s[i]);
    out[n] = 0;
    // SQLite takes over the buffer and releases it with sqlite3_free, so it has to come from
    // sqlite3_malloc.
    sqlite3_result_text(ctx, out, n, sqlite3_free);
}

QStringView ViewOf16(const void *AData, int ABytes)
{
    if (!AData || ABytes <= 0)
        return QStringView();
    return QStringView(static_cast<const QChar *>(AData), ABytes / int(sizeof(QChar)));
}

int SqlNoCaseAcc(void *, int n1, const void *s1, int n2, const void *s2)
{
    return CompareNoCaseAcc(ViewOf16(s1, n1), ViewOf16(s2, n2));
}

// The comparison of two folded texts; with ALowerAscii the texts are plain ASCII and
// folded here, letter by letter, so a sort of plain names allocates nothing.
int CompareFolded(QStringView a, QStringView b, bool ALowerAscii)
{
    auto at = [ALowerAscii](QStringView s, qsizetype i) {
        const char16_t c = s[i].unicode();
        return QChar(ALowerAscii && c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c);
    };
    const qsizetype na = a.size(), nb = b.size();
    qsizetype i = 0, j = 0;
    while (i < na && j < nb) {
        const QChar ca = at(a, i), cb = at(b, j);
        // In "a007b" against "A12b" the runs shrink to "7" and "12", and one digit against two
        // makes the first text smaller. No number is built, so a long run cannot overflow.
        if (ca.isDigit() && cb.isDigit() && ca.unicode() < 0x80 && cb.unicode() < 0x80) {
            // Compare the two runs of digits by value: skip leading zeros, then the longer
            // run is the larger number, else the first differing digit decides.
            qsizetype ea = i, eb = j;
            while (ea < na && a[ea].unicode() >= '0' && a[ea].unicode() <= '9')
                ++ea;
            while (eb < nb && b[eb].unicode() >= '0' && b[eb].unicode() <= '9')
                ++eb;
            qsizetype sa = i, sb = j;
            // The last digit of a run is kept, so "000" shrinks to "0" and not to nothing.
            while (sa < ea - 1 && a[sa] == u'0')
                ++sa;
            while (sb < eb - 1 && b[sb] == u'0')
                ++sb;
            if (ea - sa != eb - sb)
                return ea - sa < eb - sb ? -1 : 1;
            for (qsizetype k = 0; k < ea - sa; ++k)
                if (a[sa + k] != b[sb + k])
                    return a[sa + k] < b[sb + k] ? -1 : 1;
            // Equal numbers go on behind both runs, whatever zeros they had: "a07" and "a7" are
            // one value under this collation.
            i = ea;
            j = eb;
            continue;
        }
        if (ca != cb)
            return ca.unicode() < cb.unicode() ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < na)
        return 1;
    if (j < nb)
        return -1;
    return 0;
}

} // namespace

QString FoldAccentsAndCase(const QString &S)
{
    if (IsAscii(S))
        return S.toLower();
    // Compatibility decomposition also splits ligatures and other presentation forms.
    const QString d = S.normalized(QString::NormalizationForm_KD);
    // "É" has become "E" and a combining acute here; the accent is dropped and "E" then folds to
    // "e".
    QString r;
    r.reserve(d.size());
    for (QChar c : d)
        if (!IsMark(c))
            r.append(c);
    return r.toCaseFolded();
}

bool AccentInsensitiveLike(const QString &APattern, const QString &AValue)
{
    return MatchPattern(MakePattern(APattern), AValue);
}

int CompareNoCaseAcc(QStringView A, QStringView B)
{
    // When one text is not ASCII, both are folded. An ASCII text gets the same letters either way,
    // so the order stays consistent in a mixed column.
    if (IsAscii(A) && IsAscii(B))
        return CompareFolded(A, B, true);
    return CompareFolded(FoldAccentsAndCase(A.toString()), FoldAccentsAndCase(B.toString()), false);
}

QString InstallSQLiteTextFunctions(sqlite3 *ADB, bool AAccentLike)
{
#ifdef SQLITE_INNOCUOUS
    const int pure = SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
#else
    const int pure = SQLITE_DETERMINISTIC;
#endif
    // The aligned form has SQLite pass text at even addresses, which ViewOf16 needs to read it in
    // place as QChar.
    int rc = sqlite3_create_collation_v2(ADB, "NOCASEACC", SQLITE_UTF16_ALIGNED, nullptr,
                                         SqlNoCaseAcc, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(ADB, "LCASE", 1, SQLITE_UTF8 | pure, nullptr, SqlLCase,
                                        nullptr, nullptr, nullptr);
    // Only the two-argument form is replaced: LIKE with ESCAPE calls the three-argument one, which
    // stays SQLite's own.
    if (rc == SQLITE_OK && AAccentLike)
        rc = sqlite3_create_function_v2(ADB, "like", 2, SQLITE_UTF16 | pure, nullptr, SqlLike,
                                        nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(ADB));
    return QString();
}

} // namespace vc
