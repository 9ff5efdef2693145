#pragma once
// Saving the generator's files: presets, the common settings and the global categories;
// and the components that carry one rule list as component text for the rule editors.
#include "core/gensettings.h"

#include <QObject>

class TPriorityRuleStorage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TPriorityRules *Rules READ GetRules CONSTANT)
public:
    explicit TPriorityRuleStorage(QObject *AOwner = nullptr) : QObject(AOwner), FRules(new TPriorityRules(this)) {}
    TPriorityRules *GetRules() const { return FRules; }

private:
    TPriorityRules *FRules;
};

class TSeparationRuleStorage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TSeparationRules *Rules READ GetRules CONSTANT)
public:
    explicit TSeparationRuleStorage(QObject *AOwner = nullptr) : QObject(AOwner), FRules(new TSeparationRules(this)) {}
    TSeparationRules *GetRules() const { return FRules; }

private:
    TSeparationRules *FRules;
};

class TConstraintsRuleStorage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TConstraintRules *Rules READ GetRules CONSTANT)
public:
    explicit TConstraintsRuleStorage(QObject *AOwner = nullptr) : QObject(AOwner), FRules(new TConstraintRules(this)) {}
    TConstraintRules *GetRules() const { return FRules; }

private:
    TConstraintRules *FRules;
};

// Writes the preset (null: the current one) as component text to its file in the preset
// folder, whole and at once. A file that cannot be written is told in a box ("Unable to
// save/update preset! " and the reason) and gives false; a refused name raises
// EInvalidPresetName. With AError given there is no box: the same text goes there.
bool SaveGenPreset(const QString &AName, TGenSettings *APreset = nullptr, QString *AError = nullptr);
// Writes the common settings and the global categories, each with its ".bak" copy. A file
// that fails is told ("Unable to save settings: " and its path) and the other is still
// written; true when both were.
bool SaveComGenSettings();
