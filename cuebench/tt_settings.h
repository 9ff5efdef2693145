#pragma once
// The track editor's own settings, "cuebench.ini" in the data folder (component text form,
// ".bak" after every successful save). Read once at start, held in memory, written once
// when the program ends.
#include <QObject>
#include <QString>

class TCuebenchIni : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("default:TTVolume", "100")
    Q_CLASSINFO("default:LeftSize", "219")
    Q_CLASSINFO("default:NormalizeNoAsk", "False")
    Q_PROPERTY(int TTVolume MEMBER TTVolume)
    Q_PROPERTY(QString Style MEMBER Style)
    Q_PROPERTY(int LeftSize MEMBER LeftSize)
    Q_PROPERTY(double NormalizeTarget MEMBER NormalizeTarget)
    Q_PROPERTY(bool NormalizeNoAsk MEMBER NormalizeNoAsk)
public:
    explicit TCuebenchIni(const QString &AFileName = QString(), QObject *AParent = nullptr);

    int TTVolume = 100;
    QString Style;
    int LeftSize = 219;
    double NormalizeTarget = -9.0;
    bool NormalizeNoAsk = false;

    // Restores a missing, empty or damaged file from its ".bak" and reads it; ASilent
    // keeps the notices out of message boxes (they go to the log). Defaults stay on failure.
    void Read(bool ASilent);
    // Writes the file and its ".bak"; false after "Error saving file (cuebench.ini): %s."
    bool Save();
    QString FileName() const { return FFileName; }

private:
    QString FFileName;
};

// "cuebench.ini" in the data folder.
QString CuebenchIniFileName();
// The program's one settings object; null before CreateCuebenchIni and after FreeCuebenchIni.
TCuebenchIni *CuebenchIni();
// Creates and reads it (the program's start).
void CreateCuebenchIni();
// Saves and frees it (the program's end).
void FreeCuebenchIni();
