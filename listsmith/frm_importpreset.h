#pragma once
// "Import presets": copies categories of another preset, or of the global categories, into
// the current preset. Each copy gets " - copy" after its name and a new id, so importing
// twice gives two copies.
#include "controls/formbase.h"
#include "core/gensettings.h"

#include <functional>
#include <memory>

class QListWidget;
class QSplitter;
class TSuButtonAcc;
class TSuListView;

class TImportFrm : public TFormEx
{
    Q_OBJECT
public:
    // APreset: the preset the copies go into (not owned).
    explicit TImportFrm(TGenSettings *APreset, QWidget *AParent = nullptr);
    ~TImportFrm() override;

    // The preset of row ARow of the list ("(global categories)" too) into the temporary
    // settings; its categories into the right list.
    void SelectPreset(int ARow);
    void ImportClick();
    void SelectAllClick();
    // After an import: the main window marks its preset modified and redraws its list.
    std::function<void()> OnImported;

    TSuListView *L;
    QListWidget *CL;
    QSplitter *Splitter;
    TSuButtonAcc *btImport, *btSelectAll, *btClose;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;

private:
    void LoadTemp();
    TGenSettings *FPreset;
    std::unique_ptr<TGenSettings> FTemp;
    QString FTempName; // the preset, or empty for the global categories
    bool FTempGlobal = false;
    TSuPosSave *FPos;
    bool FShown = false;
};
