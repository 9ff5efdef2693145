/*
 * Builds a one-line "makelibrary" command from the dialog's folders and options and passes it,
 * with week days and a time, to the running player's window. The first show fills the widgets from
 * the settings; Options, DaysText and TimeOfDay read them back, both for the command and for
 * storing. Scheduling goes from memo lines to checked command to encoded record to a synchronous
 * message, and the answer 1 alone counts as success. Ending the dialog writes the widgets to the
 * settings object, scheduled or not, and ScheduleUpdateClick saves it afterwards. Weekday boxes
 * are indexed from Sunday = 0, whatever their order on screen.
 */
#include "trackvault/frm_scheduleupdate.h"

#include "controls/tagslist.h"
#include "core/baseini.h"
#include "core/datafolder.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/translations.h"
#include "trackvault/frm_library.h"
#include "ui/sysutils_widgets.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Returns the widget with its own type, so that creating, naming and adding to a layout fit in one
// expression.
template <typename T> T *Named(T *AWidget, const char *AName)
{
    AWidget->setObjectName(QString::fromLatin1(AName));
    return AWidget;
}

QString Number(double AValue)
{
    // "-0.0" would read back the same, but say what the user sees.
    const double v = std::abs(AValue) < 0.05 ? 0.0 : AValue;
    // QString::number ignores the locale and writes "."; one decimal matches the spin boxes, so -9
    // becomes "-9.0".
    return QString::number(v, 'f', 1);
}

// The first character of AChars that AText holds, or a null character.
QChar FirstOf(const QString &AText, const QString &AChars)
{
    // The order of AText decides, not that of AChars, so the message names the leftmost offending
    // character.
    for (const QChar c : AText)
        if (AChars.contains(c))
            return c;
    // The null character means "none found"; the callers test it with isNull.
    return {};
}

} // namespace

namespace vc::tv {

// Each enabled analysis appends a piece ending in "|", in this fixed order. Normalize at -9 with
// skip plus BPM without it gives "normalize:-9.0;skip|bpm|", and the end result is
// "<normalize:-9.0;skip|bpm> ".
QString MakeLibraryOptionsBlock(const TScheduleOptions &AOptions)
{
    QString b;
    // The callers with a number pass "skip" and keep their ";" even when it is off, as in
    // "normalize:-9.0;". Those without a number pass ":skip", so that the colon disappears
    // together with the word.
    const auto skip = [](bool ASkip, const char *AText) { return ASkip ? QString::fromLatin1(AText) : QString(); };
    if (AOptions.Normalize)
        b += QStringLiteral("normalize:%1;%2|").arg(Number(AOptions.Target), skip(AOptions.NormalizeSkip, "skip"));
    if (AOptions.Silence)
        b += QStringLiteral("silence%1|").arg(skip(AOptions.SilenceSkip, ":skip"));
    if (AOptions.Mix)
        b += QStringLiteral("mixpoint:%1;%2|").arg(Number(AOptions.MixThreshold), skip(AOptions.MixSkip, "skip"));
    if (AOptions.Bpm)
        b += QStringLiteral("bpm%1|").arg(skip(AOptions.BpmSkip, ":skip"));
    if (AOptions.MixStart)
        b += QStringLiteral("mixstart:%1;%2|")
                 .arg(Number(AOptions.MixStartThreshold), skip(AOptions.MixStartSkip, "skip"));
    // Both values go into one arg call, which substitutes in a single pass: a "%1" inside a tag
    // stays as typed. With no tag chosen the piece is "tags:" or "tags_new:".
    if (AOptions.AddTags)
        b += QStringLiteral("%1:%2|")
                 .arg(AOptions.AddTagsOnlyNew ? QStringLiteral("tags_new") : QStringLiteral("tags"),
                      AOptions.Tags.join(u';'));
    // With no option on, the angle brackets are left out too, and the library name follows
    // "makelibrary " directly.
    if (b.isEmpty())
        return b;
    // Drops the "|" after the last piece. The space after ">" belongs to the block, since the
    // caller puts the quoted library name right behind it.
    b.chop(1);
    return u'<' + b + QStringLiteral("> ");
}

// Checks the parts first and joins them afterwards. BPM alone, library Main and folder D:\Music
// give: makelibrary <bpm> "Main"|"D:\Music". An empty result means failure, as a successful
// command at least starts with "makelibrary".
QString BuildMakeLibraryCommand(const TScheduleOptions &AOptions, const QString &ALibrary,
                                const QStringList &AFolders, QString &AError)
{
    // A message from an earlier call must not survive into a successful one.
    AError.clear();
    // The command's own separators inside a value would split it elsewhere, or run a
    // different update than the one shown.
    const QString itemChars = QStringLiteral("\"|");
    if (const QChar c = FirstOf(ALibrary, itemChars); !c.isNull()) {
        AError = QStringLiteral("The library name \"%1\" contains the character %2, which a scheduled update cannot "
                                "carry. Rename the library first.")
                     .arg(ALibrary, c);
        return {};
    }
    // Folders are tested in the trimmed form in which they are written below, so the test and the
    // message match what would be sent.
    for (const QString &f : AFolders)
        if (const QChar c = FirstOf(f.trimmed(), itemChars); !c.isNull()) {
            AError = QStringLiteral("The folder \"%1\" contains the character %2, which a scheduled update cannot "
                                    "carry.")
                         .arg(f.trimmed(), c);
            return {};
        }
    // Tags enter the command just when AddTags is on, so a bad tag does not block an update that
    // leaves them out. They stand unquoted inside the block, so ";" and the angle brackets are
    // refused as well as the quote and the bar.
    if (AOptions.AddTags)
        for (const QString &t : AOptions.Tags)
            if (const QChar c = FirstOf(t, QStringLiteral("\"|;<>")); !c.isNull()) {
                AError = QStringLiteral("The tag \"%1\" contains the character %2, which a scheduled update cannot "
                                        "carry.")
                             .arg(t, c);
                return {};
            }
    QString cmd = QStringLiteral("makelibrary %1\"%2\"").arg(MakeLibraryOptionsBlock(AOptions), ALibrary);
    for (const QString &f : AFolders)
        cmd += QStringLiteral("|\"%1\"").arg(f.trimmed());
    // Measured on the finished command, because options, library name and folders share the one
    // limit. Nothing is cut off: a shortened command would scan other folders than those listed.
    if (cmd.size() > vc::kLibraryUpdateMaxCommand) {
        AError = QStringLiteral("The update command would be %1 characters long; the player takes at most %2. "
                                "Schedule fewer or shorter folders.")
                     .arg(cmd.size())
                     .arg(vc::kLibraryUpdateMaxCommand);
        return {};
    }
    return cmd;
}

// "a\nb\n" gives two lines and "a\n\n" gives "a" and one empty line, as just one trailing break is
// dropped. The line numbers match the memo's blocks, which BitBtn9Click relies on.
QStringList MemoLines(const QString &AText)
{
    if (AText.isEmpty())
        return {};
    QStringList lines = QString(AText).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(u'\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// FN has to be set before exec, because the command and the success message use it as the library
// name. Save comes after exec: by then done has copied the widgets into the settings object.
void ScheduleUpdateClick(TLibraryFrm &AForm)
{
    if (!AForm.CheckLibraryOpen())
        return;
    TScheduleUpdateFrm f(AForm.BaseIni(), AForm.Handle(), &AForm);
    f.FN = AForm.CurLibrary().Name;
    f.exec();
    AForm.BaseIni()->Save();
}

// Zero stands for no window, a failed or timed-out send and a player that answers 0 alike, so
// callers should compare with 1 and not read a reason into the rest.
LRESULT SendLibraryUpdateEvent(HWND APlayer, HWND AFrom, const QByteArray &ARecord)
{
    if (!APlayer)
        return 0;
    // WM_COPYDATA lends the bytes for the duration of the call. The send is synchronous, so this
    // local structure and ARecord outlive the receiver's use of them; posting the message instead
    // would break that.
    COPYDATASTRUCT cd;
    cd.dwData = vc::kLibraryUpdateKind;
    cd.cbData = DWORD(ARecord.size());
    cd.lpData = ARecord.constData();
    // Waits up to 20 seconds for the player and gives up early if its window is hung. Without the
    // limit a stuck player would freeze this dialog as well.
    LRESULT answer = 0;
    if (!SendMessageTimeout(APlayer, WM_COPYDATA, WPARAM(AFrom), LPARAM(reinterpret_cast<intptr_t>(&cd)),
                            SMTO_BLOCK | SMTO_ABORTIFHUNG, 20000, &answer))
        return 0;
    return answer;
}

} // namespace vc::tv

// Creates and connects the widgets, leaving them without stored values; FormShow loads those. In
// between, the caller can still set FN, MondayFirst and ChooseFolder.
TScheduleUpdateFrm::TScheduleUpdateFrm(TBaseIni *AIni, HWND AFrom, QWidget *AParent)
    : TFormEx(AParent), MondayFirst(WeekStartsMonday()), FIni(AIni), FFrom(AFrom)
{
    setObjectName(QStringLiteral("TScheduleUpdateFrm"));
    setWindowTitle(QStringLiteral("Schedule library update"));
    setFixedSize(DPISize(487), DPISize(626));
    ChooseFolder = [](QString &ADir) { return SelectFolder(ADir); };
    auto *lay = new QVBoxLayout(this);

    lay->addWidget(Named(new QLabel(QStringLiteral("Music folders to scan:")), "Label1"));
    auto *memoRow = new QHBoxLayout;
    Memo1 = Named(new QPlainTextEdit, "Memo1");
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoRow->addWidget(Memo1, 1);
    auto *memoButtons = new QVBoxLayout;
    BitBtn8 = Named(new QToolButton, "BitBtn8");
    BitBtn8->setText(QStringLiteral("+"));
    BitBtn8->setToolTip(QStringLiteral("Add folder"));
    BitBtn9 = Named(new QToolButton, "BitBtn9");
    BitBtn9->setText(QStringLiteral("-"));
    BitBtn9->setToolTip(QStringLiteral("Delete line"));
    memoButtons->addWidget(BitBtn8);
    memoButtons->addWidget(BitBtn9);
    memoButtons->addStretch(1);
    memoRow->addLayout(memoButtons);
    lay->addLayout(memoRow, 1);

    auto *opts = new QGridLayout;
    int row = 0;
    // Sets up a spin box and returns it, so the call can stand as an argument of valueRow. One
    // decimal keeps the value on screen equal to the one Number writes.
    auto number = [&](QDoubleSpinBox *&ABox, const char *AName, double AMin, double AMax) {
        ABox = Named(new QDoubleSpinBox, AName);
        ABox->setRange(AMin, AMax);
        ABox->setDecimals(1);
        ABox->setSingleStep(0.1);
        return ABox;
    };
    // Creates the skip box along with its option but places just the option. The skip box goes
    // into the grid by a later skipRow, which leaves room for a value row between them.
    auto option = [&](QCheckBox *&AOption, const char *AName, const QString &ACaption, QCheckBox *&ASkip,
                      const char *ASkipName, const QString &ASkipCaption) {
        AOption = Named(new QCheckBox(ACaption), AName);
        ASkip = Named(new QCheckBox(ASkipCaption), ASkipName);
        opts->addWidget(AOption, row++, 0, 1, 4);
    };
    // Like its two neighbours it moves the shared row counter on by one, so the order of the calls
    // below is the order on screen.
    auto valueRow = [&](QLabel *&ALabel, const char *ALabelName, const QString &ACaption, QDoubleSpinBox *ABox,
                        QLabel *&AUnit, const char *AUnitName, const QString &AUnitText) {
        ALabel = Named(new QLabel(ACaption), ALabelName);
        AUnit = Named(new QLabel(AUnitText), AUnitName);
        opts->addWidget(ALabel, row, 1);
        opts->addWidget(ABox, row, 2);
        opts->addWidget(AUnit, row++, 3);
    };
    auto skipRow = [&](QCheckBox *ASkip) { opts->addWidget(ASkip, row++, 1, 1, 3); };
    // Column 0 stays empty in the dependent rows and acts as their indent; the options themselves
    // span all four columns.
    opts->setColumnMinimumWidth(0, DPISize(16));

    option(chNormalize, "chNormalize", QStringLiteral("Normalize tracks"), chNSkip, "chNSkip",
           QStringLiteral("Skip tracks with non-zero Playback level tag"));
    valueRow(lbNTarget, "lbNTarget", QStringLiteral("Target level"), number(uTarget, "uTarget", -60, 100), lbNLufs,
             "lbNLufs", QStringLiteral("LUFS"));
    skipRow(chNSkip);
    option(chSilence, "chSilence", QStringLiteral("Trim silence"), chSilenceSkip, "chSilenceSkip",
           QStringLiteral("Skip tracks with Start and/or End set"));
    skipRow(chSilenceSkip);
    option(chMix, "chMix", QStringLiteral("Set mix point based on level"), chSkipMix, "chSkipMix",
           QStringLiteral("Skip tracks with Mix set"));
    valueRow(lbMThreshold, "lbMThreshold", QStringLiteral("Threshold"), number(uMixThreshold, "uMixThreshold", -90, 100),
             lbMixDb, "lbMixDb", QStringLiteral("dB"));
    skipRow(chSkipMix);
    option(chBPM, "chBPM", QStringLiteral("Get tracks BPM"), chBPMSkip, "chBPMSkip",
           QStringLiteral("Skip tracks with BPM set"));
    skipRow(chBPMSkip);
    option(chMixStart, "chMixStart", QStringLiteral("Detect Mix Start based on level"), chSkipMixStart,
           "chSkipMixStart", QStringLiteral("Skip tracks with Mix Start set"));
    valueRow(lbMSThreshold, "lbMSThreshold", QStringLiteral("Threshold"),
             number(uMixStartThreshold, "uMixStartThreshold", -90, 100), lbMixStartdB, "lbMixStartdB",
             QStringLiteral("dB"));
    skipRow(chSkipMixStart);
    lay->addLayout(opts);

    auto *tagsRow = new QHBoxLayout;
    chAddTags = Named(new QCheckBox(QStringLiteral("Add tags")), "chAddTags");
    TagsList1 = Named(new TTagsList, "TagsList1");
    TagsList1->SetAddButtonCaption(QStringLiteral("..."));
    TagsList1->SetHideDelButton(true);
    tagsRow->addWidget(chAddTags);
    tagsRow->addWidget(TagsList1, 1);
    lay->addLayout(tagsRow);
    chAddTagsOnlyNew = Named(new QCheckBox(QStringLiteral("Only if a track has no tags")), "chAddTagsOnlyNew");
    lay->addWidget(chAddTagsOnlyNew);

    FDaysRow = new QHBoxLayout;
    // The index is the weekday, with 0 for Sunday, and stays so for stored text and command. The
    // captions come from the locale in FormShow.
    for (int i = 0; i < 7; ++i) {
        cb[size_t(i)] = new QCheckBox;
        cb[size_t(i)]->setObjectName(QStringLiteral("cb_%1").arg(i));
    }
    LayOutDays();
    lay->addLayout(FDaysRow);
    auto *timeRow = new QHBoxLayout;
    timeRow->addWidget(Named(new QLabel(QStringLiteral("Time:")), "Label2"));
    DateTimePicker1 = Named(new QTimeEdit, "DateTimePicker1");
    DateTimePicker1->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    SelectSectionOnClick(DateTimePicker1);
    timeRow->addWidget(DateTimePicker1);
    timeRow->addStretch(1);
    lay->addLayout(timeRow);

    auto *buttons = new QHBoxLayout;
    Button1 = Named(new QPushButton(QStringLiteral("Auto")), "Button1");
    Button1->hide();
    Button2 = Named(new QPushButton(QStringLiteral("Schedule")), "Button2");
    Button4 = Named(new QPushButton(QStringLiteral("Close")), "Button4");
    buttons->addWidget(Button1);
    buttons->addStretch(1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button4);
    lay->addLayout(buttons);

    // toggled also fires when code changes a box, so loading the settings updates the dependent
    // controls too, but just for boxes whose state really changes.
    for (QCheckBox *c : {chNormalize, chSilence, chMix, chBPM, chMixStart})
        connect(c, &QCheckBox::toggled, this, [this] { UpdateDependents(); });
    connect(BitBtn8, &QToolButton::clicked, this, [this] { BitBtn8Click(); });
    connect(BitBtn9, &QToolButton::clicked, this, [this] { BitBtn9Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    // Close goes through reject and from there to done, so the choices are stored on this path as
    // well.
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
}

// Can be called again after MondayFirst changes. Deleting a layout item does not delete its
// widget, so the check boxes and their states survive, while the old stretch goes.
void TScheduleUpdateFrm::LayOutDays()
{
    while (FDaysRow->count())
        delete FDaysRow->takeAt(0);
    // With Monday first, place 0 shows cb[1] and place 6 shows cb[(6 + 1) % 7] = cb[0], Sunday at
    // the end.
    for (int i = 0; i < 7; ++i)
        FDaysRow->addWidget(cb[size_t(MondayFirst ? (i + 1) % 7 : i)]);
    FDaysRow->addStretch(1);
}

QList<QCheckBox *> TScheduleUpdateFrm::DayBoxesOnScreen() const
{
    QList<QCheckBox *> r;
    // The trailing stretch is an item without a widget; the cast yields null for it and it is
    // skipped.
    for (int i = 0; i < FDaysRow->count(); ++i)
        if (auto *c = qobject_cast<QCheckBox *>(FDaysRow->itemAt(i)->widget()))
            r << c;
    return r;
}

void TScheduleUpdateFrm::showEvent(QShowEvent *AEvent)
{
    // The settings are loaded once. A later show, for instance after hiding, must not overwrite
    // what the user has changed meanwhile. FormClose tests the same flag.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
    TFormEx::showEvent(AEvent);
}

// Captions and font come first, because the width of chAddTags is measured from its final text.
// Then the widgets are filled from the settings.
void TScheduleUpdateFrm::FormShow()
{
    TranslateComponent(this, GetLangFileName(QStringLiteral("lang_b.ini")), QStringLiteral("Libupdate.Captions"),
                       QStringLiteral("Caption"), false);
    SetDefaultFormFont(this);
    const QLocale loc;
    for (int i = 0; i < 7; ++i) // cb_0 is Sunday; Qt counts Monday 1 ... Sunday 7
        cb[size_t(i)]->setText(loc.dayName(i == 0 ? 7 : i, QLocale::ShortFormat));
    // MondayFirst may have been set since the constructor laid out the row.
    LayOutDays();
    chAddTags->setFixedWidth(chAddTags->fontMetrics().horizontalAdvance(chAddTags->text()) + DPISize(24));
    try {
        TagsList1->SetTagsFN(GetTagsListFileName());
    } catch (const std::exception &) {
        // No tags list: the chips start empty, the option still works with none chosen.
    }

    Memo1->setPlainText(FIni->AUFolders);
    // Stored text shorter than seven days is filled up with "1", so "01" becomes "0111111" and an
    // empty text selects the whole week. It also keeps at(i) below within range.
    QString days = FIni->AUDays;
    while (days.size() < 7)
        days += u'1';
    for (int i = 0; i < 7; ++i)
        cb[size_t(i)]->setChecked(days.at(i) == u'1');
    // Takes the fraction of the day: 0.25 is 21600000 ms, 06:00. Subtracting the floor drops whole
    // days and turns -0.25 into 0.75. The last modulo wraps a value that rounds up to 86400000,
    // which is no valid QTime, to midnight.
    DateTimePicker1->setTime(QTime::fromMSecsSinceStartOfDay(
        int(std::llround(std::clamp(FIni->AUTime - std::floor(FIni->AUTime), 0.0, 1.0) * 86400000.0)) % 86400000));
    chNormalize->setChecked(FIni->AUNormalize);
    uTarget->setValue(FIni->TargetLufs);
    chNSkip->setChecked(FIni->NormalizeSkipNonZero);
    chSilence->setChecked(FIni->AUSilence);
    chSilenceSkip->setChecked(FIni->SilenceSkipNonZero);
    chMix->setChecked(FIni->AUMix);
    uMixThreshold->setValue(FIni->MixThreshold);
    chSkipMix->setChecked(FIni->MixSkipNonZero);
    chBPM->setChecked(FIni->AUBPM);
    chBPMSkip->setChecked(FIni->BpmSkip);
    chMixStart->setChecked(FIni->AUMixStart);
    uMixStartThreshold->setValue(FIni->MixStartThreshold);
    chSkipMixStart->setChecked(FIni->MixStartSkipNonZero);
    chAddTags->setChecked(FIni->AUAddTags);
    chAddTagsOnlyNew->setChecked(FIni->AUAddTagsOnlyNew);
    TagsList1->SetTagsString(FIni->AUTags);
    // Needed although toggled is connected: a box whose stored state equals its initial one sends
    // no signal, and its dependents would stay enabled.
    UpdateDependents();
}

// Changes the enabled state alone. The values of disabled controls stay, are still read by Options
// and are stored for the next time.
void TScheduleUpdateFrm::UpdateDependents()
{
    for (QWidget *w : std::initializer_list<QWidget *>{lbNTarget, uTarget, lbNLufs, chNSkip})
        w->setEnabled(chNormalize->isChecked());
    chSilenceSkip->setEnabled(chSilence->isChecked());
    for (QWidget *w : std::initializer_list<QWidget *>{lbMThreshold, uMixThreshold, lbMixDb, chSkipMix})
        w->setEnabled(chMix->isChecked());
    chBPMSkip->setEnabled(chBPM->isChecked());
    for (QWidget *w : std::initializer_list<QWidget *>{lbMSThreshold, uMixStartThreshold, lbMixStartdB, chSkipMixStart})
        w->setEnabled(chMixStart->isChecked());
}

// The folder goes at the end, wherever the cursor is. Passing the text through MemoLines first
// drops a trailing line break, which would otherwise leave an empty line before the new folder.
void TScheduleUpdateFrm::BitBtn8Click()
{
    QString dir;
    if (!ChooseFolder || !ChooseFolder(dir) || dir.isEmpty())
        return;
    QStringList lines = vc::tv::MemoLines(Memo1->toPlainText());
    lines << dir;
    Memo1->setPlainText(lines.join(u'\n'));
}

void TScheduleUpdateFrm::BitBtn9Click()
{
    const QStringList lines = vc::tv::MemoLines(Memo1->toPlainText());
    // Each memo line is one text block, so the block number is the index into lines. After
    // "a\nb\n" the cursor can stand in block 2 while there are two lines; the range check ignores
    // that case.
    const int at = Memo1->textCursor().blockNumber();
    if (at < 0 || at >= lines.size())
        return;
    QStringList kept = lines;
    kept.removeAt(at);
    Memo1->setPlainText(kept.join(u'\n'));
}

// A plain snapshot of the widgets, used for the command as well as for storing, so the two cannot
// differ.
vc::tv::TScheduleOptions TScheduleUpdateFrm::Options() const
{
    vc::tv::TScheduleOptions o;
    o.Normalize = chNormalize->isChecked();
    o.Target = uTarget->value();
    o.NormalizeSkip = chNSkip->isChecked();
    o.Silence = chSilence->isChecked();
    o.SilenceSkip = chSilenceSkip->isChecked();
    o.Mix = chMix->isChecked();
    o.MixThreshold = uMixThreshold->value();
    o.MixSkip = chSkipMix->isChecked();
    o.Bpm = chBPM->isChecked();
    o.BpmSkip = chBPMSkip->isChecked();
    o.MixStart = chMixStart->isChecked();
    o.MixStartThreshold = uMixStartThreshold->value();
    o.MixStartSkip = chSkipMixStart->isChecked();
    o.AddTags = chAddTags->isChecked();
    o.AddTagsOnlyNew = chAddTagsOnlyNew->isChecked();
    o.Tags = TagsList1->Tags();
    return o;
}

// Monday to Friday gives "0111110", whichever day comes first on screen.
QString TScheduleUpdateFrm::DaysText() const
{
    QString d;
    for (const QCheckBox *c : cb)
        d += c->isChecked() ? u'1' : u'0';
    return d;
}

// The fraction of the day, the reverse of the conversion in FormShow: 06:00 is 21600000 / 86400000
// = 0.25. The result stays below 1.
double TScheduleUpdateFrm::TimeOfDay() const
{
    return DateTimePicker1->time().msecsSinceStartOfDay() / 86400000.0;
}

// Leaves the dialog open in every case, so the user can correct the input or schedule again.
void TScheduleUpdateFrm::Button2Click()
{
    const QStringList folders = vc::tv::MemoLines(Memo1->toPlainText());
    if (folders.isEmpty()) {
        MyMessageBox(QStringLiteral("No source folders are specified."), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    QString error;
    const QString cmd = vc::tv::BuildMakeLibraryCommand(Options(), FN, folders, error);
    if (cmd.isEmpty()) {
        MyMessageBox(error, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    // Kept from here on even if the sending below fails.
    Cmd = cmd;
    // A record that could not be encoded is not sent; it ends in the same error message as a
    // missing player or an answer other than 1.
    const auto record = vc::EncodeLibraryUpdateEvent({DaysText(), TimeOfDay(), Cmd});
    if (record && vc::tv::SendLibraryUpdateEvent(vc::tv::PlayerWindow(), FFrom, *record) == 1)
        MyMessageBox(QStringLiteral("Automatic library update successfully scheduled. Event added to Vellacast "
                                    "scheduler under \"LibraryUpdate-%1\" name.")
                         .arg(FN),
                     QStringLiteral("Success"), MB_OK | MB_ICONINFORMATION);
    else
        MyMessageBox(QStringLiteral("An error occurred while scheduling automatic library update. Please start "
                                    "Trackvault from within Vellacast."),
                     QStringLiteral("Error"), MB_OK | MB_ICONERROR);
}

// The widgets are copied to the settings before the base class ends the dialog.
void TScheduleUpdateFrm::done(int AResult)
{
    FormClose();
    TFormEx::done(AResult);
}

// Without the FShown test, a dialog ended before its first show would replace the stored choices
// with the blank widgets of the constructor.
void TScheduleUpdateFrm::FormClose()
{
    if (!FShown)
        return; // nothing was loaded, so nothing the user chose
    // The memo's text is stored as it stands, with blank lines and spaces; trimming happens when a
    // command is built.
    FIni->AUFolders = Memo1->toPlainText();
    FIni->AUDays = DaysText();
    FIni->AUTime = TimeOfDay();
    const vc::tv::TScheduleOptions o = Options();
    FIni->AUNormalize = o.Normalize;
    FIni->TargetLufs = o.Target;
    FIni->NormalizeSkipNonZero = o.NormalizeSkip;
    FIni->AUSilence = o.Silence;
    FIni->SilenceSkipNonZero = o.SilenceSkip;
    FIni->AUMix = o.Mix;
    FIni->MixThreshold = o.MixThreshold;
    FIni->MixSkipNonZero = o.MixSkip;
    FIni->AUBPM = o.Bpm;
    FIni->BpmSkip = o.BpmSkip;
    FIni->AUMixStart = o.MixStart;
    FIni->MixStartThreshold = o.MixStartThreshold;
    FIni->MixStartSkipNonZero = o.MixStartSkip;
    FIni->AUAddTags = o.AddTags;
    FIni->AUAddTagsOnlyNew = o.AddTagsOnlyNew;
    FIni->AUTags = TagsList1->TagsString();
}
