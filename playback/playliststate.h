#pragma once
// The ".state" side file of a saved playlist (played and scheduled marks and the per-item
// cue, fade, mix and level settings), the XML item of name=value pairs, and the character
// conversion table applied to published titles.
//
//   TPlaylistState st;
//   st.C()->Add()->CueIn = 1500;
//   WriteComponentFile(&st, "/lists/Morning.m3u8.state");
#include "core/settingsstore.h"

#include <QObject>
#include <QString>
#include <QStringList>

class TPlaylistStateItem : public TCollectionItem
{
    Q_OBJECT
    Q_CLASSINFO("default:Played", "False")
    Q_CLASSINFO("default:Scheduled", "False")
    Q_CLASSINFO("default:CueIn", "-1")
    Q_CLASSINFO("default:FadeIn", "-1")
    Q_CLASSINFO("default:FadeOut", "-1")
    Q_CLASSINFO("default:CueOut", "-1")
    Q_CLASSINFO("default:Mix", "-1")
    Q_PROPERTY(bool Played MEMBER Played)
    Q_PROPERTY(bool Scheduled MEMBER Scheduled)
    Q_PROPERTY(int CueIn MEMBER CueIn)
    Q_PROPERTY(int FadeIn MEMBER FadeIn)
    Q_PROPERTY(int FadeOut MEMBER FadeOut)
    Q_PROPERTY(int CueOut MEMBER CueOut)
    Q_PROPERTY(int Mix MEMBER Mix)
    Q_PROPERTY(double Level MEMBER Level)

public:
    explicit TPlaylistStateItem(TCollection *ACollection = nullptr) : TCollectionItem(ACollection) {}

    bool Played = false;
    bool Scheduled = false;
    int CueIn = -1; // ms; -1 = not set
    int FadeIn = -1;
    int FadeOut = -1;
    int CueOut = -1;
    int Mix = -1;
    double Level = 0.0; // dB

    void AssignTo(TCollectionItem *ADest) const override;
};

class TPlaylistStateItemCol : public TCollectionOf<TPlaylistStateItem>
{
    Q_OBJECT
public:
    using TCollectionOf<TPlaylistStateItem>::TCollectionOf;
};

class TPlaylistState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TPlaylistStateItemCol *C READ C CONSTANT)

public:
    explicit TPlaylistState(QObject *AOwner = nullptr);
    TPlaylistStateItemCol *C() const { return FC; }

private:
    TPlaylistStateItemCol *FC; // owned
};

// <item Name="value" ... /> from name=value lines (split at the first "="); names and
// values XML-escaped; lines without a name are left out.
QString StringsToXMLItem(const QStringList &List);
// The attributes of every element "item" of an XML text, as name=value lines, element
// after element; entities and character references resolved. The text may hold several
// items without a common root. A text that is not well-formed gives the pairs read
// before the fault, and the parser's message in AError (when given).
QStringList XMLItemToStrings(const QString &Text, QString *AError = nullptr);
// Each character of the text replaced by its line in the "Convert" section of the table
// file (an empty name: "textconversion.txt" in the data folder); names compared without
// regard to case, first line wins; unchanged without a table.
QString ApplyTextConversion(const QString &Text, const QString &TableFile = QString());
