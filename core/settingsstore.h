#pragma once
// The settings file store: every persistent settings object is a QObject whose
// Q_PROPERTYs are its keys, written as the component text form ("object TPlayerIni",
// "  Key = value", ..., "end") or the binary "TPF0" form.
//
// How a settings class declares its keys:
//  - each stored key is a Q_PROPERTY with READ and WRITE (or MEMBER), in file order;
//    base-class keys come first;
//  - bool, int, qint64, enum (Q_ENUM), set (Q_FLAG, values 1 << ordinal; moc needs READ
//    and WRITE functions for these, not MEMBER), double, float, QString, QStringList
//    (written as "Key.Strings"), QByteArray (binary data);
//  - a sub-object (font, nested settings) or a TCollection is a read-only pointer
//    property (READ ... CONSTANT); its keys are written with a dotted path;
//  - Q_CLASSINFO("default:Key", "value") declares an ordinal default: the key is not
//    written while it holds that value. Strings and floats are not written while empty
//    or 0 unless Q_CLASSINFO("nodefault:Key", "") says they are always written; with
//    vc::RegisterFreshSettings such a value is left out only while a fresh object holds
//    it too;
//  - Q_CLASSINFO("type:Key", "TColor") or "TFontCharset" gives an int (or a TColor, which
//    is unsigned) its name table; such values are written signed, as the files have them;
//  - Q_CLASSINFO("secret:Key", "") stores a string encrypted (see core/secrets.h);
//  - Q_CLASSINFO("stored:Key", "Method") names a Q_INVOKABLE bool Method() that says
//    whether the key is written; STORED false never writes it.
// Settings classes load and save through LoadSettingsFile and SaveSettingsFile, which
// keep the ".bak" copy and never let defaults replace a file that could not be read.
#include "core/exception.h"
#include "core/uihelpers.h"

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// ---- errors -------------------------------------------------------------------------

// A file could not be opened, read or written, or a binary stream is damaged.
class EStreamError : public Exception
{
public:
    using Exception::Exception;
};
class EFOpenError : public EStreamError
{
public:
    using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError
{
public:
    using EStreamError::EStreamError;
};
class EReadError : public EStreamError
{
public:
    using EStreamError::EStreamError;
};
// The text form does not parse ("'=' expected on line 3").
class EParserError : public Exception
{
public:
    using Exception::Exception;
};

// ---- colours and character sets ----------------------------------------------------------

// TColor (0x00BBGGRR, uint32_t), clNone, clDefault, clSystemColor and the most used
// system colours come from core/uihelpers.h; the other names of the colour table are here.
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;
constexpr TColor clHotLight = clSystemColor | 26;
constexpr TColor clGradientActiveCaption = clSystemColor | 27;
constexpr TColor clGradientInactiveCaption = clSystemColor | 28;
constexpr TColor clMenuHighlight = clSystemColor | 29;
constexpr TColor clMenuBar = clSystemColor | 30;

// The colour's name when the table has one (first match wins).
bool ColorToIdent(TColor AColor, QString &AIdent);
// A colour name (exact spelling first, then without regard to case).
bool IdentToColor(const QString &AIdent, TColor &AColor);

constexpr qint32 ANSI_CHARSET = 0;
constexpr qint32 DEFAULT_CHARSET = 1;
constexpr qint32 SYMBOL_CHARSET = 2;
bool CharsetToIdent(qint32 ACharset, QString &AIdent);
bool IdentToCharset(const QString &AIdent, qint32 &ACharset);

// ---- collections -------------------------------------------------------------------

class TCollection;

// One item of a collection. An item made with a collection adds itself to it and is
// owned by it; deleting an item takes it out of its collection.
class TCollectionItem : public QObject
{
    Q_OBJECT
public:
    explicit TCollectionItem(TCollection *ACollection = nullptr);
    ~TCollectionItem() override;

    TCollection *Collection() const { return FCollection; }
    int Index() const;
    // Moves the item to that place in its collection.
    void SetIndex(int AValue);
    // Source->AssignTo(this).
    void Assign(const TCollectionItem *Source);
    // Copies this item into Dest; the base raises "Cannot assign a X to a Y".
    virtual void AssignTo(TCollectionItem *Dest) const;

private:
    friend class TCollection;
    TCollection *FCollection = nullptr;
};

// An owned list of items of one class.
class TCollection : public QObject
{
    Q_OBJECT
public:
    ~TCollection() override;

    int Count() const { return int(FItems.size()); }
    TCollectionItem *Add();
    TCollectionItem *Insert(int Index);
    // Raises "List index out of bounds (%d)" outside 0..Count-1.
    TCollectionItem *GetItem(int Index) const;
    void Delete(int Index);
    void Clear();
    void Move(int CurIndex, int NewIndex);
    // Replaces the items by copies of Source's items (each through Assign).
    void Assign(const TCollection *Source);

protected:
    explicit TCollection(QObject *AParent = nullptr);
    // A new item of the item class, made with this collection (so already added).
    virtual TCollectionItem *CreateItem() = 0;

private:
    friend class TCollectionItem;
    QList<TCollectionItem *> FItems;
};

// A collection of T (T's constructor takes the collection).
template <class T>
class TCollectionOf : public TCollection
{
public:
    explicit TCollectionOf(QObject *AParent = nullptr) : TCollection(AParent) {}
    T *Add() { return static_cast<T *>(TCollection::Add()); }
    T *Insert(int Index) { return static_cast<T *>(TCollection::Insert(Index)); }
    T *GetItem(int Index) const { return static_cast<T *>(TCollection::GetItem(Index)); }
    T *Items(int Index) const { return GetItem(Index); }
    T *operator[](int Index) const { return Items(Index); }
    void SetItem(int Index, const T *Value) { Items(Index)->Assign(Value); }

protected:
    TCollectionItem *CreateItem() override { return new T(this); }
};

// ---- fonts ---------------------------------------------------------------------------

// A stored font: the keys of a font sub-object.
class TFont : public QObject
{
    Q_OBJECT
public:
    enum class TFontPitch { fpDefault, fpVariable, fpFixed };
    Q_ENUM(TFontPitch)
    enum class TFontQuality {
        fqDefault,
        fqDraft,
        fqProof,
        fqNonAntialiased,
        fqAntialiased,
        fqClearType,
        fqClearTypeNatural
    };
    Q_ENUM(TFontQuality)
    enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
    Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
    Q_FLAG(TFontStyles)

private:
    Q_CLASSINFO("type:Charset", "TFontCharset")
    Q_CLASSINFO("type:Color", "TColor")
    Q_CLASSINFO("default:Orientation", "0")
    Q_CLASSINFO("default:Pitch", "fpDefault")
    Q_CLASSINFO("default:Quality", "fqDefault")
    Q_PROPERTY(int Charset MEMBER Charset)
    Q_PROPERTY(TColor Color MEMBER Color)
    Q_PROPERTY(int Height MEMBER Height)
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(int Orientation MEMBER Orientation)
    Q_PROPERTY(TFontPitch Pitch MEMBER Pitch)
    Q_PROPERTY(TFontStyles Style READ GetStyle WRITE SetStyle)
    Q_PROPERTY(TFontQuality Quality MEMBER Quality)

public:
    explicit TFont(QObject *AParent = nullptr) : QObject(AParent) {}

    qint32 Charset = DEFAULT_CHARSET;
    TColor Color = clWindowText;
    int Height = -12; // negative: character height in pixels
    QString Name = QStringLiteral("Segoe UI");
    int Orientation = 0;
    TFontPitch Pitch = TFontPitch::fpDefault;
    TFontStyles Style;
    TFontQuality Quality = TFontQuality::fqDefault;

    TFontStyles GetStyle() const { return Style; }
    void SetStyle(TFontStyles AValue) { Style = AValue; }

    void Assign(const TFont &Source);
    // The Qt font (pixel height, family, styles) and back.
    QFont ToQFont() const;
    void FromQFont(const QFont &AFont);
};
Q_DECLARE_OPERATORS_FOR_FLAGS(TFont::TFontStyles)

using TFontPitch = TFont::TFontPitch;
using TFontQuality = TFont::TFontQuality;
using TFontStyle = TFont::TFontStyle;
using TFontStyles = TFont::TFontStyles;

// ---- the store -------------------------------------------------------------------------

// Writes the object as a text-form settings file. The file is replaced whole and at
// once (written beside it and renamed over it); raises EFCreateError on failure.
void WriteComponentTextFile(QObject *AObject, const QString &AFileName);
// Applies a text-form file to the object: the whole text is parsed first (EParserError
// before anything is applied), then each key is applied; keys the object does not have
// and values that do not fit are skipped, and their texts added to AErrors.
void ReadComponentTextFile(QObject *AObject, const QString &AFileName, QStringList *AErrors = nullptr);
// The binary form, for the playlist state; replaced whole and at once like the text.
void WriteComponentFile(QObject *AObject, const QString &AFileName);
// Applies a binary-form file; a damaged or truncated file raises EReadError before
// anything is applied.
void ReadComponentFile(QObject *AObject, const QString &AFileName, QStringList *AErrors = nullptr);
// Copies the file to AFileName + ".bak" (replaced whole and at once); raises
// EStreamError with the system's error text on failure.
void MakeBackupCopy(const QString &AFileName);
// A free name for a copy of AFileName kept for good: AFileName + ".<yyyyMMdd-hhmmss>.bak",
// with "-2", "-3"... before ".bak" when that is taken.
QString DatedBackupName(const QString &AFileName);
// Before loading: puts the ".bak" copy in place of a missing or empty file. A file that
// exists but cannot be opened is left alone. Copy failures other than a missing path
// raise (ARaise) or show "Unable to load file %s (%s). Failed to restore file from
// backup. Loading default settings.".
void RestoreFromBackup(const QString &AFileName, bool ARaise);

namespace vc {

// Makes a fresh object of a settings class (owned by the caller).
using TFreshSettingsMaker = std::function<QObject *()>;
// Tells the store how to make a fresh object of a settings class. A save then also writes
// the empty strings, zeros, empty lists and declared defaults that differ from what a
// fresh object holds, so what is read back is what was saved; without a maker (for the
// class or a base class) such values are left out. For a class's source file:
//   const bool kFresh = vc::RegisterFreshSettings(&TMyIni::staticMetaObject, [] { return new TMyIni; });
bool RegisterFreshSettings(const QMetaObject *AClass, TFreshSettingsMaker AMake);

// Writes a file whole and at once: to a new file beside it, every byte checked, flushed
// to disk, then renamed over it (a link keeps pointing at the new content). A failure
// raises EFCreateError and leaves the old file as it was. For every file that holds a
// user's data.
void WriteFileAtomically(const QString &AFileName, const QByteArray &AData);

// In-memory forms of the same operations.
QByteArray ComponentToText(QObject *AObject);
QByteArray ComponentToBinary(QObject *AObject);
void TextToComponent(QObject *AObject, const QByteArray &AText, QStringList *AErrors = nullptr);
void BinaryToComponent(QObject *AObject, const QByteArray &AData, QStringList *AErrors = nullptr);
QByteArray ObjectTextToBinary(const QByteArray &AText);
QByteArray ObjectBinaryToText(const QByteArray &AData);

// Floating-point text as the store writes it: fixed notation with 18 decimals, or more
// where the value needs them; the shortest digits that read back as exactly this value.
QString FormatStoreFloat(double AValue);

// The 10-byte extended-precision number of the binary form.
void DoubleToExtended(double AValue, unsigned char AOut[10]);
double ExtendedToDouble(const unsigned char AIn[10]);

// Who tells the user about a settings file: by default MyMessageBox.
using TSettingsMessageSink = std::function<void(const QString &Text, const QString &Caption, int Flags)>;

enum class TSettingsLoadStatus {
    Loaded,             // the file was read
    RestoredFromBackup, // the file was unreadable; its ".bak" copy was loaded
    Missing,            // no file and no backup: the object keeps its defaults
    Failed              // neither the file nor its backup could be read: defaults, file kept
};

struct TSettingsLoadOptions
{
    bool Raise = false;              // RestoreFromBackup's raise flag
    bool ResaveClearSecrets = true;  // re-save at once when old clear secrets were read
    TSettingsMessageSink Sink;       // empty: MyMessageBox
};

struct TSettingsLoadResult
{
    TSettingsLoadStatus Status = TSettingsLoadStatus::Missing;
    QString ErrorText;       // why the file could not be read (also when restored)
    QStringList Skipped;     // keys skipped by the tolerant reader
    QStringList Refused;     // keys whose values could not be used: they keep their defaults
                             // and the user is told
    bool ClearSecrets = false; // secrets were stored in clear (re-saved when asked)
};

// The load protocol of every settings class: restore a missing or empty file from its
// backup, read it; when it does not parse or cannot be read, load the ".bak" copy
// instead (the damaged file is kept as AFileName + ".damaged" and replaced by the
// backup) and tell the user. When neither can be read the object keeps its defaults,
// the user is told, and SaveSettingsFile refuses to write over the file while it is
// there.
TSettingsLoadResult LoadSettingsFile(QObject *AObject, const QString &AFileName,
                                     const TSettingsLoadOptions &AOptions = {});
// The save protocol: refuses (EStreamError) to replace a file whose load failed; writes
// the file whole and at once; then, when AMakeBackup, the ".bak" copy — a failure of
// that copy is told as "Copy failed: %s (%s)" and the save still counts as done.
void SaveSettingsFile(QObject *AObject, const QString &AFileName, bool AMakeBackup = true,
                      const TSettingsMessageSink &ASink = {});

} // namespace vc
