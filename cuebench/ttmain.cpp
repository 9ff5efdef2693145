/*
 * Builds the track editor window and carries one track at a time through loading, editing and
 * saving. LoadFile fills the controls from the stored record, then a timer starts the waveform
 * read, whose end comes back as a window message and is taken over in JoinPeaks. Edits raise one
 * of two modified flags; Save reads the record again, lays the controls over it and writes the
 * additional info, with the tags if they changed. NextPrev saves first and then asks the starting
 * program for a neighbour, which arrives in WndProc. FLoadGen and FClosing let late thread results
 * be recognised and dropped.
 */
#include "cuebench/ttmain.h"

#include "audio/funcs_bass.h"
#include "controls/audiopaint.h"
#include "controls/centerform.h"
#include "controls/formbase.h"
#include "controls/stylemenu.h"
#include "controls/suaccessible.h"
#include "controls/tagslist.h"
#include "core/datafolder.h"
#include "core/formatting.h"
#include "core/interfacestrings.h"
#include "core/libraryutils.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "core/trackfilehandover.h"
#include "core/uihelpers.h"
#include "cuebench/cb_widgets.h"
#include "cuebench/detectpointsthrd.h"
#include "cuebench/cb_preview.h"
#include "cuebench/cb_ruler.h"
#include "controls/sutrack.h"
#include "core/playerini.h"
#include "playback/playback.h"
#include "cuebench/frm_dates.h"
#include "cuebench/frm_voiceinsert.h"
#include "cuebench/tt_settings.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "ui/sysutils_widgets.h"
#include "ui/uihelpers_widgets.h"
#include "ui/vc_styles.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QAbstractSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStringDecoder>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

namespace vc::cuebench {

namespace {

// Set by Save once everything it was asked to write has been written, and read by ExitCode. It
// stays set for the rest of the process, so one good save counts even when a later one fails.
bool GSaved = false;

// Lines of a word list: UTF-16 with its byte-order mark (as the lists are saved) or UTF-8.
bool ReadListLines(const QString &AFileName, QStringList &ALines, QString &AError)
{
    ALines.clear();
    QFile f(AFileName);
    // A list that does not exist yet is an empty list, not an error; AddToListFile relies on this
    // to create the file with its first entry.
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        AError = f.errorString();
        return false;
    }
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        AError = f.errorString();
        return false;
    }
    QString text;
    // Without a mark the bytes are taken as UTF-8, so a UTF-16 list has to start with its mark to
    // be read correctly.
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringConverter::Utf16); // the mark decides the byte order
        text = d.decode(data);
    } else {
        text = QString::fromUtf8(data);
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Both kinds of line ending are accepted and blank lines are skipped: Rock, an empty line and
    // Jazz give two entries.
    for (QString l : text.split(u'\n')) {
        if (l.endsWith(u'\r'))
            l.chop(1);
        if (!l.isEmpty())
            ALines.append(l);
    }
    return true;
}

// The extensions whose tags hold publisher, album artist, composer and copyright here.
bool HasExtendedTags(const QString &AFileName)
{
    // Only the last suffix is compared, in upper case, so "a.b.flac" is found as FLAC. LoadFile
    // makes the four edits read-only for every other extension.
    static const QStringList exts = {"OGG", "FLAC", "OPUS", "M4A", "M4B", "M4P", "MP4", "MP3"};
    return exts.contains(QFileInfo(AFileName).suffix().toUpper());
}

QDateTime ParseStamp(const QString &AText)
{
    // Text in another form, empty text included, gives an invalid date, which LoadFile tests for
    // before it shows the stamp.
    QDateTime d = QDateTime::fromString(AText, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return d;
}

QString StampText(const QDateTime &ADate)
{
    const QLocale l;
    return l.toString(ADate.date(), QLocale::ShortFormat) + u' ' + l.toString(ADate.time(), QLocale::LongFormat);
}

} // namespace

// The first argument is the track, whatever it looks like. Options are recognised only after it,
// unknown ones are skipped, and an empty list returns the record as constructed.
TCommandLine ParseCommandLine(const QStringList &AArgs)
{
    TCommandLine c;
    if (AArgs.isEmpty())
        return c;
    c.FileName = AArgs.first();
    for (int i = 1; i < AArgs.size(); ++i) {
        const QString &a = AArgs[i];
        if (a.startsWith(QLatin1String("--profile="))) {
            // 10 is the length of "--profile="; at most 500 characters after it are kept.
            c.ProfileFile = a.mid(10, 500);
        } else if (a.startsWith(QLatin1String("--handle="))) {
            bool ok = false;
            const qint64 h = a.mid(9).toLongLong(&ok);
            // The sign carries a second meaning: "--handle=1234" gives window 1234 and asks for
            // centring, "--handle=-1234" gives the same window without centring. Text that is not
            // a number gives window 0, and FirstShow then hides Prev and Next.
            c.Wnd = ok ? HWND(h < 0 ? -h : h) : 0;
            c.Centre = ok && h > 0;
        }
    }
    return c;
}

int ExitCode()
{
    return GSaved ? 1 : 0;
}

// A value already listed in any letter case counts as success and changes nothing, so "rock" is
// not added beside "Rock". Otherwise the whole list is read, extended and rewritten as UTF-16 with
// its mark, even if it was UTF-8 before. A failure is shown in a message box and returned as
// false; AError may be null.
bool AddToListFile(const QString &AFileName, const QString &AValue, QString *AError)
{
    if (AValue.trimmed().isEmpty())
        return true;
    QStringList lines;
    QString error;
    // The list is written only after a successful read. Otherwise a file that could not be read
    // would be replaced by one holding just the new value.
    bool ok = ReadListLines(AFileName, lines, error);
    if (ok) {
        for (const QString &l : lines)
            if (l.compare(AValue, Qt::CaseInsensitive) == 0)
                return true;
        lines.append(AValue);
        // The mark is the little-endian one, matching the units utf16() gives on Windows machines.
        // The size counts 16-bit units, hence the doubling below.
        QByteArray bytes("\xFF\xFE", 2);
        const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        try {
            vc::WriteFileAtomically(AFileName, bytes);
        } catch (const Exception &e) {
            ok = false;
            error = e.Message();
        }
    }
    if (!ok) {
        if (AError)
            *AError = error;
        MyMessageBox(QStringLiteral("Unable to add to list: ") + error, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    }
    return ok;
}

} // namespace vc::cuebench

using namespace vc::cuebench;

namespace {

QLineEdit *NewEdit(QWidget *AParent, const char *AName)
{
    return Named(new QLineEdit(AParent), AName);
}

QComboBox *NewCombo(QWidget *AParent, const char *AName, bool AEditable)
{
    auto *c = Named(new QComboBox(AParent), AName);
    c->setEditable(AEditable);
    return c;
}

} // namespace

// Creates the widgets, timers, message window and readers but loads no track; that waits for
// FirstShow. The order matters: the message window exists before the readers that post to it, the
// event filter is installed after the controls it looks at, and ApplyStyle comes after the
// waveform, ruler, splitter and tag list it colours.
TForm2::TForm2(const TCommandLine &ACommandLine, QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Vellacast Cuebench"));
    FFN = ACommandLine.FileName;
    Wnd = ACommandLine.Wnd;
    FCentre = ACommandLine.Centre;
    FProfileFile = ACommandLine.ProfileFile;

    // ---- the tag panel
    auto *panel = new QWidget;
    auto *form = new QFormLayout(panel);
    // Labels above their fields: the panel is narrow.
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    edTitle = NewEdit(panel, "edTitle");
    edArtist = NewEdit(panel, "edArtist");
    edAlbum = NewEdit(panel, "edAlbum");
    edYear = NewEdit(panel, "edYear");
    cbGenre = NewCombo(panel, "cbGenre", true);
    mmComment = Named(new QPlainTextEdit(panel), "mmComment");
    mmComment->setMaximumHeight(60);
    cbRating = NewCombo(panel, "cbRating", false);
    // The empty first item makes the index equal to the rating: index 0 is no rating and index 7
    // is rating 7. LoadFile and Save use the index directly.
    cbRating->addItem(QString());
    for (int i = 1; i <= 10; ++i)
        cbRating->addItem(QString::number(i));
    cbGender = NewCombo(panel, "cbGender", false);
    cbLanguage = NewCombo(panel, "cbLanguage", true);
    cbFileType = NewCombo(panel, "cbFileType", false);
    edPlayCount = NewEdit(panel, "edPlayCount");
    tlTags = Named(new TTagsList(panel), "tlTags");
    tlTags->setMinimumHeight(ScaleByDPI(48));
    edPublisher = NewEdit(panel, "edPublisher");
    edAlbumArtist = NewEdit(panel, "edAlbumArtist");
    edComposer = NewEdit(panel, "edComposer");
    edCopyright = NewEdit(panel, "edCopyright");
    edTrackNumber = NewEdit(panel, "edTrackNumber");
    edBPM = NewEdit(panel, "edBPM");
    btnDates = NewButton(panel, "btnDates", QStringLiteral("Set start/end dates..."));
    lbDates = Named(new QLabel(panel), "lbDates");
    btnVoiceInsert = NewButton(panel, "btnVoiceInsert", QStringLiteral("Voice insert..."));
    cbDisableSong = Named(new QCheckBox(QStringLiteral("Disable song"), panel), "cbDisableSong");
    form->addRow(QStringLiteral("Title"), edTitle);
    form->addRow(QStringLiteral("Artist"), edArtist);
    form->addRow(QStringLiteral("Album"), edAlbum);
    form->addRow(QStringLiteral("Year"), edYear);
    form->addRow(QStringLiteral("Genre"), cbGenre);
    form->addRow(QStringLiteral("Comment"), mmComment);
    auto *ratingRow = new QHBoxLayout;
    ratingRow->addWidget(cbRating);
    ratingRow->addWidget(cbGender);
    form->addRow(QStringLiteral("Rating, gender"), ratingRow);
    form->addRow(QStringLiteral("Language"), cbLanguage);
    form->addRow(QStringLiteral("File type"), cbFileType);
    form->addRow(QStringLiteral("Play count"), edPlayCount);
    form->addRow(QStringLiteral("Tags"), tlTags);
    form->addRow(QStringLiteral("Publisher"), edPublisher);
    form->addRow(QStringLiteral("Album artist"), edAlbumArtist);
    form->addRow(QStringLiteral("Composer"), edComposer);
    form->addRow(QStringLiteral("Copyright"), edCopyright);
    form->addRow(QStringLiteral("Track number"), edTrackNumber);
    btnDetectBPM = NewButton(panel, "btnDetectBPM", QStringLiteral("Detect"));
    auto *bpmRow = new QHBoxLayout;
    bpmRow->addWidget(edBPM, 1);
    bpmRow->addWidget(btnDetectBPM);
    form->addRow(QStringLiteral("BPM"), bpmRow);
    for (int i = 0; i < 5; ++i) {
        edCF[i] = NewEdit(panel, QStringLiteral("edCF%1").arg(i + 1).toLatin1().constData());
        lbCF[i] = new QLabel(panel);
        form->addRow(lbCF[i], edCF[i]);
        // The rows stay hidden until LayoutCustomFields knows which of the five fields have a
        // name.
        edCF[i]->setVisible(false);
        lbCF[i]->setVisible(false);
    }
    form->addRow(btnDates);
    form->addRow(lbDates);
    form->addRow(btnVoiceInsert);
    form->addRow(cbDisableSong);
    pnTags = new QScrollArea;
    pnTags->setObjectName(QStringLiteral("pnTags"));
    pnTags->setWidgetResizable(true);
    pnTags->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pnTags->setWidget(panel);

    // ---- the waveform side
    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    edFileName = NewEdit(right, "edFileName");
    edFileName->setReadOnly(true);
    lbInfo = Named(new QLabel(right), "lbInfo");
    lbAddedPlayed = Named(new QLabel(right), "lbAddedPlayed");
    Waveform = Named(new TAudioPaint(right), "Waveform");
    Waveform->setMinimumHeight(160);
    Waveform->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    Waveform->setFocusPolicy(Qt::StrongFocus);
    // A child of the waveform itself, so it lies over the drawing. No layout holds it, which is
    // why LoadFile and resizeEvent place it by hand.
    pbReading = Named(new QProgressBar(Waveform), "pbReading");
    pbReading->setRange(0, 1000);
    pbReading->setTextVisible(false);
    pbReading->setVisible(false);
    Waveform->SetShowCursor(true);
    Waveform->SetShowIntro(false);
    Waveform->SetShowZeroLevel(true);
    Waveform->AllowLabelDrag = true;
    Waveform->ColorHighLevel = 230;
    Waveform->OnMouseDown.connect([this](QObject *, Qt::MouseButton AButton, Qt::KeyboardModifiers, int, int) {
        WaveformMouseDown(AButton);
    });
    Waveform->OnDblClick.connect([this](QObject *) {
        if (!PreviewPlaying())
            Preview(kPreviewPlayButton, kPreviewFromCursor);
    });
    // Keeps the number boxes in step with the label while it is being dragged, not just at its
    // release.
    Waveform->OnMouseMove.connect([this](QObject *, Qt::KeyboardModifiers, int, int) {
        if (Waveform->FDragging)
            LabelsDragged();
    });
    Waveform->OnKeyDown.connect([this](QObject *, int AKey, Qt::KeyboardModifiers) {
        if (AKey == Qt::Key_Home || AKey == Qt::Key_End) {
            Waveform->SetCursorPos(AKey == Qt::Key_Home ? 0 : Waveform->FileLen);
            Waveform->update();
            Ruler->update();
        }
    });
    // Called before the control ends the drag.
    Waveform->OnMouseUp.connect([this](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        if (Waveform->FDragging)
            LabelsDragged();
    });
    rightLayout->addWidget(edFileName);
    rightLayout->addWidget(lbInfo);
    rightLayout->addWidget(CreateWaveArea(right), 1);
    rightLayout->addWidget(CreatePreviewRow());
    rightLayout->addWidget(CreatePointPanel());
    rightLayout->addWidget(lbAddedPlayed);
    right->setMinimumWidth(ScaleByDPI(470));

    Splitter = Named(new QSplitter(Qt::Horizontal), "Splitter");
    Splitter->addWidget(pnTags);
    Splitter->addWidget(right);
    Splitter->setChildrenCollapsible(false);
    Splitter->setStretchFactor(1, 1);

    // ---- the bottom row
    btnHelp = NewButton(this, "btnHelp", QStringLiteral("?"));
    btnStyle = NewButton(this, "btnStyle", QStringLiteral("Style"));
    mnStyle = new QMenu(this);
    for (const char *name : {"Windows", "Amethyst Kamri", "Carbon", "Windows10 SlateGray"}) {
        QAction *a = mnStyle->addAction(QString::fromLatin1(name));
        a->setCheckable(true);
        // The action's text is handed on as the style name, so the menu texts have to stay the
        // names that ApplyStyle compares with.
        connect(a, &QAction::triggered, this, [this, a] { ApplyStyle(a->text()); });
    }
    btnStyle->setMenu(mnStyle);
    cbDeleteInfo = Named(new QCheckBox(QStringLiteral("Delete additional info from file"), this), "cbDeleteInfo");
    btnPrev = NewButton(this, "btnPrev", QStringLiteral("Prev"));
    btnNext = NewButton(this, "btnNext", QStringLiteral("Next"));
    btnOK = NewButton(this, "btnOK", QStringLiteral("OK"));
    btnCancel = NewButton(this, "btnCancel", QStringLiteral("Cancel"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnHelp);
    bottom->addWidget(btnStyle);
    bottom->addWidget(cbDeleteInfo);
    bottom->addStretch();
    bottom->addWidget(btnPrev);
    bottom->addSpacing(ScaleByDPI(6));
    bottom->addWidget(btnNext);
    bottom->addSpacing(ScaleByDPI(14));
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    auto *top = new QVBoxLayout(this);
    top->addWidget(Splitter, 1);
    top->addLayout(bottom);

    // ---- changes
    for (QLineEdit *e : {edTitle, edArtist, edAlbum, edYear, edAlbumArtist, edPublisher, edComposer, edCopyright,
                         edTrackNumber})
        connect(e, &QLineEdit::textChanged, this, &TForm2::SetTagsModified);
    connect(cbGenre, &QComboBox::editTextChanged, this, &TForm2::SetTagsModified);
    connect(mmComment, &QPlainTextEdit::textChanged, this, &TForm2::SetTagsModified);
    // Play count, BPM and the controls connected below count as parameters, not tags: changing
    // just one of them makes Save write the additional info and leave the file's tag alone.
    for (QLineEdit *e : {edPlayCount, edBPM})
        connect(e, &QLineEdit::textChanged, this, &TForm2::SetParamsModified);
    for (QLineEdit *e : edCF)
        connect(e, &QLineEdit::textChanged, this, &TForm2::SetParamsModified);
    connect(cbLanguage, &QComboBox::editTextChanged, this, &TForm2::SetParamsModified);
    for (QComboBox *c : {cbRating, cbGender, cbFileType})
        connect(c, &QComboBox::currentIndexChanged, this, &TForm2::SetParamsModified);
    connect(cbDisableSong, &QCheckBox::toggled, this, &TForm2::SetParamsModified);
    tlTags->OnTagsChanged.connect([this](QObject *) { SetParamsModified(); });
    connect(btnDates, &QPushButton::clicked, this, &TForm2::EditDatesClicked);
    connect(btnVoiceInsert, &QPushButton::clicked, this, &TForm2::EditVoiceInsertClicked);
    // Its right-click menu pre-listens from the voice insert's point.
    mnVoiceInsert = new QMenu(this);
    mnVoiceInsert->addAction(QStringLiteral("Play"), this, [this] { Preview(cpVoiceIns); });
    btnVoiceInsert->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(btnVoiceInsert, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &AAt) { mnVoiceInsert->popup(btnVoiceInsert->mapToGlobal(AAt)); });
    // The clicked signal is sent for a user's click and not for setChecked, so the calls to
    // setChecked inside DeleteInfoClicked do not start it again.
    connect(cbDeleteInfo, &QCheckBox::clicked, this, &TForm2::DeleteInfoClicked);
    connect(btnPrev, &QPushButton::clicked, this, [this] { NextPrev(-1); });
    connect(btnNext, &QPushButton::clicked, this, [this] { NextPrev(1); });
    // The window closes only after a complete save; a failed one leaves it open with the edits and
    // their flags in place.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (Save(true))
            close();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(btnHelp, &QPushButton::clicked, this, &TForm2::ShowEditorHelp);
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, &TForm2::ShowEditorHelp);
    // The tests keep the key in line with the button. Visibility has to be asked for, because
    // click() also works on a hidden button, and Prev is hidden when there is no window to ask for
    // a neighbour.
    connect(new QShortcut(QKeySequence(Qt::Key_PageUp), this), &QShortcut::activated, this, [this] {
        if (btnPrev->isVisible() && btnPrev->isEnabled())
            btnPrev->click();
    });
    connect(new QShortcut(QKeySequence(Qt::Key_PageDown), this), &QShortcut::activated, this, [this] {
        if (btnNext->isVisible() && btnNext->isEnabled())
            btnNext->click();
    });
    connect(Splitter, &QSplitter::splitterMoved, this, [this] {
        if (CuebenchIni())
            CuebenchIni()->LeftSize = pnTags->width();
    });

    FProgressTimer = new QTimer(this);
    FProgressTimer->setInterval(100);
    // The fraction is scaled to the bar's range of 1000, so a progress of 0.25 shows as 250.
    connect(FProgressTimer, &QTimer::timeout, this, [this] {
        if (FReaders)
            pbReading->setValue(int(FReaders->Progress() * 1000));
    });
    FNeighbourTimer = new QTimer(this);
    FNeighbourTimer->setSingleShot(true);
    // The fallback for a starter that does not answer: when this time is over, Prev and Next are
    // enabled again.
    FNeighbourTimer->setInterval(kNeighbourAnswerMs);
    connect(FNeighbourTimer, &QTimer::timeout, this, &TForm2::EnableNextPrev);
    FReadTimer = new QTimer(this);
    FReadTimer->setSingleShot(true);
    // A short delay that gives control back to the event loop between filling the controls and
    // starting the read.
    FReadTimer->setInterval(5);
    connect(FReadTimer, &QTimer::timeout, this, &TForm2::StartWaveformRead);

    // ---- the window other programs message
    vc::AllowTrackFileMessages();
    AllowMessageBetweenPrograms(WM_CB_PREVIEW);
    // A separate window for messages. NextPrev gives its handle to the starter as the address for
    // the answer, and the readers post their end to it.
    FWnd = AllocateHWnd([this](HWND AWnd, UINT AMsg, WPARAM AW, LPARAM AL) { return WndProc(AWnd, AMsg, AW, AL); },
                        QStringLiteral("TForm2"), windowTitle());
    FReaders = std::make_unique<TTrackReaders>(FWnd);
    // The window sees the Set keys before any of its controls.
    qApp->installEventFilter(this);

    // ---- settings and style
    if (TCuebenchIni *ini = CuebenchIni())
        ApplyStyle(ini->Style);
    else
        ApplyStyle(QString());
    // Stays on until the first LoadFile is about to load the points, so values that reach the
    // boxes while the form is being prepared neither move labels nor mark a change.
    FDisableSpinEditChangeEvent = true;
    // Seeks of the preview land where asked, not after a short fade.
    if (PlayerIni())
        PlayerIni()->SmoothSeek = false;
    CreateAudio();
}

TForm2::~TForm2()
{
    FDetectThreads.clear(); // each is told to stop and joined
    FMeasureThreads.clear();
    FreeAudio();
    FReaders.reset(); // the readers end before the window they post to
    if (FWnd)
        DeallocateHWnd(FWnd);
}

bool TForm2::WaveformReading() const
{
    return FReaders && FReaders->Reading();
}

void TForm2::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    // A show event comes again whenever a hidden window is shown, but the set-up and the first
    // load must run just once.
    if (!FShown) {
        FShown = true;
        FirstShow();
    }
}

// Does the part of the set-up that depends on translated texts, settings and the window's size,
// then loads the first track. The labels come first, because the point methods do nothing to a
// point without a label. The profile is read before FillFileTypes, which takes its names and
// colours from it, and FillLists follows LoadFile, whose genre and language it keeps.
void TForm2::FirstShow()
{
    CreateLabels();
    TranslateForm(this, QStringLiteral("Cuebench"), false);
    // Appended to the translated text, so this has to follow TranslateForm.
    btnPrev->setText(QStringLiteral("%1 (PgUp)").arg(btnPrev->text()));
    btnNext->setText(QStringLiteral("%1 (PgDn)").arg(btnNext->text()));
    tbVolume->LoadImages();
    // The slider is ten times finer than the setting: a stored volume of 50 becomes position 500.
    if (TCuebenchIni *ini = CuebenchIni())
        tbVolume->SetPosition(ini->TTVolume * 10);
    VolumeChanged();
    // All Set buttons repeat the text the first one has after the translation, as Normalize
    // repeats that of Detect.
    for (QPushButton *b : btnSetPoint)
        b->setText(btnSetPoint[0]->text());
    btnNormalize->setText(btnDetectBPM->text());
    for (QCheckBox *c : {cbPoint[cpStart], cbPoint[cpEnd]}) {
        QFont bold = c->font();
        bold.setBold(true);
        c->setFont(bold);
    }
    // The button names the key that eventFilter really handles. A text without "(F5)" stays as it
    // is.
    btnStop->setText(btnStop->text().replace(QLatin1String("(F5)"), QLatin1String("(F12)")));
    // The item index is the gender number 0 to 6, which LoadFile and Save use directly, so the
    // order must not change.
    cbGender->clear();
    for (int i = 0; i <= 6; ++i)
        cbGender->addItem(GetGenderName(i, false));
    tlTags->SetTagsFN(GetTagsListFileName());
    const QString dbError = GetLastDatabaseError();
    if (!dbError.isEmpty())
        MyMessageBox(QStringLiteral("Database error: ") + dbError, QStringLiteral("Database"), MB_OK | MB_ICONERROR);

    // The order decides which placement wins: first a minimum of 1000 by 720, scaled, then the
    // remembered position, then the correction that keeps the window on the screen, and last the
    // centring asked for on the command line.
    resize(std::max(width(), ScaleByDPI(1000)), std::max(height(), ScaleByDPI(720)));
    FPosSave = new TSuPosSave(this);
    FPosSave->SetKey(QStringLiteral("Cuebench"));
    FPosSave->SetIniFileName(UsrDir() + QStringLiteral("windowpos.ini"));
    FPosSave->RestorePos();
    EnsureFormOnScreen(this);
    // The starter's screen is not known here; a positive handle centres on the desktop.
    if (FCentre)
        CenterFormOnMonitor(this, nullptr);

    FProfile = std::make_unique<TProfileStd>();
    // A profile named on the command line goes before the last one used. If the file does not
    // exist it is not read, without a message, and the profile object stays as constructed.
    if (!FProfileFile.isEmpty()) {
        SetProfileFileName(FProfileFile);
    } else {
        LoadLastProfileName();
    }
    if (!ProfileFileName().isEmpty() && QFileInfo::exists(ProfileFileName()))
        FProfile->Read(ProfileFileName());
    FillFileTypes();

    // Without a starter window there is nobody to ask for a neighbour, so the buttons are hidden;
    // the Page Up and Page Down shortcuts then do nothing either.
    if (Wnd < 1) {
        btnPrev->setVisible(false);
        btnNext->setVisible(false);
    } else {
        const int w = std::max(btnPrev->sizeHint().width(), btnNext->sizeHint().width()) + ScaleByDPI(20);
        btnPrev->setFixedWidth(w);
        btnNext->setFixedWidth(w);
    }
    SetFileName(FFN);
    LoadFile();
    if (TCuebenchIni *ini = CuebenchIni())
        Splitter->setSizes({ScaleByDPI(ini->LeftSize), std::max(ScaleByDPI(470), width() - ini->LeftSize)});
    // Posted rather than called, so the custom field rows are laid out from the event loop, after
    // this method has ended.
    PostMessage(FWnd, WM_CB_LAYOUT_CUSTOM, 0, 0);
    FillLists();
}

void TForm2::FillLists()
{
    struct L { QComboBox *Box; QString File; };
    for (const L &l : {L{cbGenre, GetGenreListFileName()}, L{cbLanguage, GetLanguageListFileName()}}) {
        QStringList lines;
        QString error;
        if (!ReadListLines(l.File, lines, error)) {
            MyMessageBox(QStringLiteral("Unable to read list: ") + error, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
            // The failure of one list does not keep the other from being filled.
            continue;
        }
        lines.sort(Qt::CaseInsensitive);
        // Clearing an editable combo box also clears its text, so the loaded genre or language is
        // put back by hand. Signals are blocked and both flags restored because filling a list is
        // not an edit.
        const QString keep = l.Box->currentText();
        const bool tags = FTagsModified, params = FParamsModified;
        l.Box->blockSignals(true);
        l.Box->clear();
        l.Box->addItems(lines);
        l.Box->setEditText(keep);
        l.Box->blockSignals(false);
        FTagsModified = tags;
        FParamsModified = params;
    }
}

void TForm2::FillFileTypes()
{
    // Signals stay blocked until the index is back at -1, so refilling the list does not mark the
    // parameters as modified.
    cbFileType->blockSignals(true);
    cbFileType->clear();
    cbFileType->addItem(QStringLiteral("Music"));
    TFileTypesArray *types = FProfile ? FProfile->GetFileTypes() : nullptr;
    for (int k = 1; types && k < types->Count(); ++k) {
        const TPlFileType *t = types->Items(k);
        cbFileType->addItem(t->Name);
        // A type with clNone or clDefault has no colour of its own, and its item keeps that of the
        // current style.
        if (t->BackColor != clNone && t->BackColor != clDefault)
            cbFileType->setItemData(k, vc::TColorToQColor(t->BackColor), Qt::BackgroundRole);
        if (t->Color != clNone && t->Color != clDefault)
            cbFileType->setItemData(k, vc::TColorToQColor(t->Color), Qt::ForegroundRole);
    }
    cbFileType->setCurrentIndex(-1);
    cbFileType->blockSignals(false);
}

void TForm2::LayoutCustomFields()
{
    // At most five names are used, one for each prepared row. With two names the first two rows
    // are shown, and the count of 2 also makes Save write just those two fields.
    const QStringList names = LoadCustomFieldNames().mid(0, 5);
    CustomFieldCnt = int(names.size());
    for (int i = 0; i < 5; ++i) {
        const bool on = i < CustomFieldCnt;
        lbCF[i]->setText(on ? names[i] : QString());
        lbCF[i]->setVisible(on);
        edCF[i]->setVisible(on);
    }
}

// Only names the track; nothing is read from it here. A caller has to follow with a load, as
// FirstShow does directly and WndProc through WM_CB_LOAD.
void TForm2::SetFileName(const QString &AFileName)
{
    FFN = AFileName;
    edFileName->setText(AFileName);
    edFileName->setToolTip(AFileName);
    const QString title = QStringLiteral("%1 - [%2]").arg(QStringLiteral("Vellacast Cuebench"), QFileInfo(AFileName).fileName());
    setWindowTitle(title);
    if (FWnd)
        SetWindowText(FWnd, title);
}

// Replaces the shown track by FFN in a fixed order. Work for the previous track is stopped and the
// waveform emptied, then the record fills the controls, and finally both flags are cleared and the
// waveform read is scheduled. An exception is shown in a message box and ends the filling, but the
// last steps still run.
void TForm2::LoadFile()
{
    // The previous read is told to stop; its end is never joined.
    if (FReaders)
        FReaders->TerminateAll();
    // Also drops a read that is due but not yet begun, so several quick changes of track lead to
    // one read, that of the last track.
    FReadTimer->stop();
    // Raised for every load. The callback of a point scan remembers the value it was started with,
    // and ApplyDetectedPoints ignores a scan with an older one, so the points of the previous
    // track do not land in the boxes of this one.
    ++FLoadGen;
    for (const auto &t : FDetectThreads)
        t->Terminate(); // the scan of the track shown before
    FTagsLoaded = false;
    Waveform->FileData.clear();
    // Save also tests this to learn whether a read was cut short, so it must be false from here
    // until JoinPeaks.
    Waveform->DataReady = false;
    Waveform->SetCursorPos(0);
    Waveform->NeedRepaint();
    // Back to the visible width; the zoom of the previous track would otherwise remain on the
    // emptied waveform.
    pnWave->resize(sbWave->viewport()->size());
    Waveform->setFocus();
    pbReading->setValue(0);
    pbReading->setVisible(true);
    pbReading->setGeometry(Waveform->width() / 4, Waveform->height() / 2 - 8, Waveform->width() / 2, 16);

    const bool tagsBefore = FTagsModified;
    (void)tagsBefore;
    try {
        TPlaylistEntry rec = TPlaylistEntry::Empty();
        const TTagEditResult r = GetTrackInfo(FFN, rec, rfAddInfo, nullptr);
        // The length in milliseconds comes from the record if it has one and is otherwise measured
        // from the file. It has to be known before LoadPoints, which uses it as the boxes' upper
        // limit and to place the labels.
        if (r.testFlag(TTagEditResultItem::trLength))
            FFileLenMs = rec.Duration;
        else
            FFileLenMs = int(GetMediaDuration(FFN, rec.TrackId));
        lbInfo->setText(QFileInfo(FFN).suffix().toUpper() + u' ' + GetAudioInfoText(FFN));

        edTitle->setText(rec.Title);
        edArtist->setText(rec.Artist);
        edAlbum->setText(rec.Album);
        edYear->setText(rec.Year);
        cbGenre->setEditText(rec.Genre);
        mmComment->setPlainText(rec.Comment);
        edBPM->setText(rec.BPM);
        edAlbumArtist->setText(rec.AlbumArtist);
        edPublisher->setText(rec.Publisher);
        edComposer->setText(rec.Composer);
        edCopyright->setText(rec.Copyright);
        edTrackNumber->setText(rec.TrackNumber);
        // Set only after the tag edits are filled: until then SetTagsModified ignores the change
        // signals that the filling causes.
        FTagsLoaded = true;

        FStartDate = rec.StartDate;
        FEndDate = rec.EndDate;
        UpdateDatesText();
        // A rating outside 0 to 10 selects the empty item, and an unknown gender selects nothing.
        cbRating->setCurrentIndex(rec.Rating >= 0 && rec.Rating <= 10 ? rec.Rating : 0);
        cbGender->setCurrentIndex(rec.Gender >= 0 && rec.Gender < cbGender->count() ? rec.Gender : -1);
        edPlayCount->setText(QString::number(rec.PlayCount));
        cbLanguage->setEditText(rec.Language);
        tlTags->SetTagsString(rec.TagsList);
        for (int i = 0; i < 5; ++i)
            edCF[i]->setText(rec.VcField[size_t(i)]);

        // From here on a changed box counts as an edit. LoadPoints blocks the signals of the boxes
        // itself while it sets the stored values.
        FDisableSpinEditChangeEvent = false;
        LoadPoints(rec);
        // The slider holds tenths: a level of 3.5 is position 35, and Save divides by 10 again.
        // Rounding matters, because a product just below a whole number would lose a tenth if it
        // were cut off.
        tbLevel->SetPosition(int(std::lround(rec.Level * 10)));
        VIParams = rec.VoiceInsParams;
        cbDisableSong->setChecked(rec.DisableSong);
        // The scan is needed only when Start, End or Mix has no stored value. The ticks tell this,
        // so the test has to follow LoadPoints.
        if (!(cbPoint[cpStart]->isChecked() && cbPoint[cpEnd]->isChecked() && cbPoint[cpMix]->isChecked()))
            StartPointDetection();

        cbFileType->setCurrentIndex(-1);
        TFileTypesArray *types = FProfile ? FProfile->GetFileTypes() : nullptr;
        for (int i = 0; types && i < cbFileType->count() && i + 1 < types->Count(); ++i) {
            if (!rec.Identifier.isEmpty() &&
                types->Items(i + 1)->Id.compare(rec.Identifier, Qt::CaseInsensitive) == 0) {
                cbFileType->setCurrentIndex(i);
                break;
            }
        }

        QString line;
        const QDateTime added = ParseStamp(rec.DateAdded), played = ParseStamp(rec.DateLastPlayed);
        if (added.isValid() || played.isValid()) {
            if (added.isValid())
                line = QStringLiteral("%1: %2").arg(QStringLiteral("Added"), StampText(added));
            if (played.isValid()) {
                if (!line.isEmpty())
                    line += QStringLiteral(" • ");
                line += QStringLiteral("%1 %2").arg(QStringLiteral("Played"), StampText(played));
            }
        }
        lbAddedPlayed->setText(line);
    } catch (const Exception &e) {
        MyMessageBox(e.Message(), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    } catch (const std::exception &e) {
        MyMessageBox(QString::fromLocal8Bit(e.what()), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    }
    // SetParamsModified has no test for a load in progress, so filling the controls has raised its
    // flag. Clearing both here, after the last control, makes the track count as unchanged.
    FTagsModified = false;
    FParamsModified = false;
    const bool ext = HasExtendedTags(FFN);
    for (QLineEdit *e : {edPublisher, edAlbumArtist, edComposer, edCopyright})
        e->setReadOnly(!ext);
    if (isVisible())
        FReadTimer->start();
}

void TForm2::StartWaveformRead()
{
    // The timer can fire after the window was hidden or has begun to close, when a new read would
    // serve nobody.
    if (!isVisible() || FClosing) {
        return;
    }
    FReaders->Start(FFN);
    FProgressTimer->start();
}

void TForm2::JoinPeaks(uint64_t AGeneration)
{
    if (FClosing || !FReaders)
        return;
    vc::TJoinedPeaks j;
    if (!FReaders->Join(AGeneration, j))
        return; // a read of an earlier track or one told to stop
    FProgressTimer->stop();
    pbReading->setVisible(false);
    // Length, byte rate and peaks are replaced together before FitZoom and the repaint, so that
    // these work with the values of one and the same track.
    Waveform->FileData = std::move(j.FileData);
    Waveform->FileLen = j.FileLen;
    Waveform->BytesInSecond = j.BytesInSecond;
    Waveform->MaxFileData = j.MaxFileData;
    Waveform->DataReady = j.Ready;
    FitZoom();
    Waveform->NeedRepaint();
    RefreshPointTexts();
    // Ends the wait that NextPrev began. The arrival of a file name has stopped the fallback
    // timer, so from then on the buttons depend on the end of this read.
    EnableNextPrev();
}

void TForm2::EnableNextPrev()
{
    FNeighbourTimer->stop();
    btnPrev->setEnabled(true);
    btnNext->setEnabled(true);
}

void TForm2::SetTagsModified()
{
    if (FTagsLoaded)
        FTagsModified = true;
}

void TForm2::SetParamsModified()
{
    FParamsModified = true;
}

void TForm2::UpdateDatesText()
{
    // The text needs both dates; with one of them missing the label is empty.
    const QString a = FormatMonthDay(FStartDate), b = FormatMonthDay(FEndDate);
    lbDates->setText(!a.isEmpty() && !b.isEmpty() ? QStringLiteral("%1 -> %2").arg(a, b) : QString());
}

void TForm2::EditDatesClicked()
{
    if (!EditDates(this, FStartDate, FEndDate))
        return;
    // A confirmed dialog counts as a change even when the dates are the same, unlike the voice
    // insert below, where the old and new text are compared.
    SetParamsModified();
    UpdateDatesText();
}

void TForm2::EditVoiceInsertClicked()
{
    const QString s = EditVoiceInsert(VIParams, this);
    if (s != VIParams) {
        VIParams = s;
        SetParamsModified();
    }
}

void TForm2::DeleteInfoClicked(bool AChecked)
{
    // The box changes only after the question is answered with Yes.
    cbDeleteInfo->setChecked(!AChecked);
    if (MyMessageBox(QStringLiteral("Are you sure?"), QStringLiteral("Delete"), MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    cbDeleteInfo->setChecked(AChecked);
    SetParamsModified();
}

// Writes the shown track and returns true only if every part asked for was written. The readers
// are stopped first, so that they do not work on the file while it is rewritten. ACloseAfter
// changes nothing about the saving; it says that the window goes after a success, and then the
// waveform read is not started again.
bool TForm2::Save(bool ACloseAfter)
{
    StopPreview();
    if (FReaders)
        FReaders->TerminateAndWait(1000);
    // No finished waveform at this point means that the read was stopped before its result was
    // taken over; it is started again at the end if the window stays open.
    const bool readStopped = FReaders && !Waveform->DataReady;
    bool ok = false;
    TPlaylistEntry rec = TPlaylistEntry::Empty();
    // The record is read afresh, so values without a control here keep what the file holds. If its
    // tag or additional info cannot be read, nothing is written, because a save based on the empty
    // record would wipe those values.
    const TTagEditResult r = GetTrackInfo(FFN, rec, rfAddInfo, nullptr);
    if (!(r.testFlag(TTagEditResultItem::trTag) && r.testFlag(TTagEditResultItem::trAdd))) {
        MyMessageBox(QStringLiteral("Tag can not be loaded before saving"), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    } else {
        // Both are sums of bits: 1 stands for the tag, 2 for the additional info.
        int expected = 0, got = 0;
        if (cbDeleteInfo->isChecked()) {
            expected = 2;
            // The record goes out as it was read; the contents of the controls are not copied into
            // it when the info is to be deleted.
            got = TagManager().SaveTrackInfo(FFN, -1, rec, sfDeleteInfo);
        } else {
            rec.Title = edTitle->text();
            rec.Artist = edArtist->text();
            rec.Album = edAlbum->text();
            rec.Year = edYear->text();
            rec.Genre = cbGenre->currentText();
            rec.Comment = mmComment->toPlainText();
            rec.BPM = edBPM->text();
            rec.AlbumArtist = edAlbumArtist->text();
            rec.Publisher = edPublisher->text();
            rec.Composer = edComposer->text();
            rec.Copyright = edCopyright->text();
            rec.TrackNumber = edTrackNumber->text();
            // No selection is index -1, which is stored as 0, here and for the gender.
            rec.Rating = std::max(0, cbRating->currentIndex());
            rec.Gender = std::max(0, cbGender->currentIndex());
            bool num = false;
            // Text that is not a whole number, such as "12a" or an empty edit, is stored as 0.
            const int pc = edPlayCount->text().toInt(&num);
            rec.PlayCount = num ? pc : 0;
            rec.Language = cbLanguage->currentText();
            rec.StartDate = FStartDate;
            rec.EndDate = FEndDate;
            rec.TagsList = tlTags->TagsString();
            // Only fields with a name are taken from their edits; the rest keep the values just
            // read from the file.
            for (int i = 0; i < CustomFieldCnt && i < 5; ++i)
                rec.VcField[size_t(i)] = edCF[i]->text();
            rec.VoiceInsParams = VIParams;
            StorePoints(rec);
            rec.Level = tbLevel->Position() / 10.0;
            TFileTypesArray *types = FProfile ? FProfile->GetFileTypes() : nullptr;
            const int ft = cbFileType->currentIndex();
            rec.Identifier = ft > 0 && types && ft + 1 < types->Count() ? types->Items(ft + 1)->Id : QString();
            rec.DisableSong = cbDisableSong->isChecked();
            // Changed tags are written together with the additional info. With untouched tags only
            // the info is written, and this happens even if nothing was edited at all.
            if (FTagsModified) {
                expected = 3;
                got = TagManager().SaveTrackInfo(FFN, -1, rec, sfTagsAndInfo);
            } else {
                expected = 2;
                got = TagManager().SaveTrackInfo(FFN, -1, rec, sfInfoOnly);
            }
            // New values join the lists whether or not the save succeeded. AddToListFile reports
            // its own failures, and they do not affect the result of this method.
            AddToListFile(GetGenreListFileName(), rec.Genre);
            AddToListFile(GetLanguageListFileName(), rec.Language);
        }
        // With 3 expected, a result of 0 reports both parts, 2 reports the tag and 1 the
        // additional info. With 2 expected just the last message is possible.
        if ((expected & 1) && !(got & 3))
            MyMessageBox(QStringLiteral("Saving tag and parameters failed."), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        else if ((expected & 1) && !(got & 1))
            MyMessageBox(QStringLiteral("Saving tag information failed."), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        else if (!(got & 2))
            MyMessageBox(QStringLiteral("Saving additional information failed."), QStringLiteral("Error"),
                         MB_OK | MB_ICONERROR);
        // Every requested part has to be there: 3 expected and 1 written leaves false, so the
        // flags stay set and the next NextPrev tries to save again.
        ok = (got & expected) == expected;
        if (ok) {
            vc::cuebench::GSaved = true;
            FTagsModified = false;
            FParamsModified = false;
        }
    }
    // A window that stays open gets back the waveform the save stopped.
    if (readStopped && !FClosing && !(ok && ACloseAfter))
        StartWaveformRead();
    return ok;
}

// Only sends the request; the neighbour comes later as a message. Both buttons stay disabled
// meanwhile, which keeps a second request from overtaking the first. They return with the answer
// that there is no neighbour, with the end of a waveform read or when FNeighbourTimer runs out.
void TForm2::NextPrev(int ATag)
{
    StopPreview();
    btnPrev->setEnabled(false);
    btnNext->setEnabled(false);
    if (FTagsModified || FParamsModified) {
        // A failed save keeps the current track on display, because loading another one would lose
        // the edits.
        if (!Save()) {
            EnableNextPrev();
            return;
        }
    }
    if (Wnd == 0)
        return;
    // The direction is widened with its sign, so -1 is still -1 for a receiver that reads the
    // parameter as signed. FWnd tells the starter where to send the file name.
    PostMessage(Wnd, vc::kTrackFileRequest, WPARAM(qint64(ATag)), LPARAM(FWnd));
    FNeighbourTimer->start();
}

// Receives the starter's answers, the end of the waveform read and the messages the form posts to
// itself to put work off until the event loop runs. Messages it does not know go to DefWindowProc.
LRESULT TForm2::WndProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam)
{
    switch (AMsg) {
    case WM_COPYDATA: {
        const auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(ALParam);
        if (!cds)
            return 0;
        // The data of WM_COPYDATA is valid only while the message is handled, so the name is
        // decoded into a string of its own before anything else happens.
        const std::optional<QString> name = vc::DecodeTrackFile(cds->dwData, cds->lpData, cds->cbData);
        if (!name) {
            qWarning().noquote() << QStringLiteral("Ignored a track record of kind %1 and %2 bytes from the starter.")
                                        .arg(cds->dwData)
                                        .arg(cds->cbData);
            return 0;
        }
        FNeighbourTimer->stop();
        SetFileName(*name);
        // Posted rather than called: the sender of WM_COPYDATA waits for the return value, and a
        // load, which may even open a message box, would hold it up.
        PostMessage(FWnd, WM_CB_LOAD, 0, 0);
        return 1;
    }
    case vc::kTrackFileNone:
        EnableNextPrev();
        return 0;
    case WM_CB_LOAD:
        LoadFile();
        return 0;
    case WM_CB_RESIZED:
        FitZoom();
        Waveform->NeedRepaint();
        return 0;
    case WM_CB_LAYOUT_CUSTOM:
        LayoutCustomFields();
        return 0;
    case WM_READERS_DONE:
        // The parameter carries the number of the read that ended, by which a late message for an
        // earlier track is recognised.
        JoinPeaks(uint64_t(AWParam));
        return 0;
    default:
        return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
    }
}

void TForm2::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    pbReading->setGeometry(Waveform->width() / 4, Waveform->height() / 2 - 8, Waveform->width() / 2, 16);
    // Posted, so that FitZoom runs from the event loop rather than in the middle of the resize.
    if (FWnd)
        PostMessage(FWnd, WM_CB_RESIZED, 0, 0);
}

void TForm2::closeEvent(QCloseEvent *AEvent)
{
    // Set before anything is stopped: StartWaveformRead, JoinPeaks and ApplyDetectedPoints test it
    // and drop what still arrives during the closing. The threads are only told to stop here; the
    // destructor waits for them, so the window can disappear at once.
    FClosing = true;
    StopPreview();
    if (FPosSave)
        FPosSave->SavePos();
    if (FReaders)
        FReaders->TerminateAll();
    for (const auto &t : FDetectThreads)
        t->Terminate();
    for (const auto &t : FMeasureThreads)
        t->Terminate();
    QWidget::closeEvent(AEvent);
}

// Applies a style, remembers it in the settings and ticks it in the menu, then colours the parts
// that are painted by hand. The colours come last because some are taken from the application's
// palette, which has to be that of the new style. The constructor calls this too, so everything it
// touches must have been created before.
void TForm2::ApplyStyle(const QString &AName)
{
    QString name = AName;
    if (!ApplyStyleName(name))
        MyMessageBox(vc::StyleLoadErrorText(), QStringLiteral("Error"), MB_OK | MB_ICONWARNING);
    if (TCuebenchIni *ini = CuebenchIni())
        ini->Style = name;
    CheckStyleMenu(mnStyle, name);
    struct TLook { TColor Back, Line, Cursor; QColor Splitter; };
    TLook look{0xF8F8F8, 0x6D7104, 0x000000, QColor(Qt::lightGray)};
    // Names are compared without regard to letter case. Any name not listed, the empty one
    // included, gets the light colours with a silver splitter.
    if (name.compare(QLatin1String("Carbon"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("Windows10 SlateGray"), Qt::CaseInsensitive) == 0)
        look = {0x1E1E1E, 0x646405, 0xAAAAAA, QColor(Qt::black)};
    else if (name.compare(QLatin1String("Amethyst Kamri"), Qt::CaseInsensitive) == 0)
        look = {0xF0E6E6, 0x6D7104, 0x000000, QApplication::palette().color(QPalette::Button)};
    else
        look.Splitter = QColor(0xC0, 0xC0, 0xC0); // silver
    Splitter->setStyleSheet(QStringLiteral("QSplitter::handle { background: %1; }").arg(look.Splitter.name()));
    Waveform->ColorBack = look.Back;
    Waveform->ColorLine = look.Line;
    Waveform->ColorCursor = look.Cursor;
    Waveform->NeedRepaint();
    Ruler->TextColor = QApplication::palette().color(QPalette::WindowText);
    Ruler->update();
    tlTags->SetColor(vc::QColorToTColor(QApplication::palette().color(QPalette::Base)));
}

// Builds one set of controls for each entry of CuePoints(), at the same index in all arrays. The
// index is what ties a tick, a box, its buttons, its waveform label and its record field together,
// so code that uses a point number depends on this order.
QWidget *TForm2::CreatePointPanel()
{
    auto *panel = Named(new QWidget, "pnPoints");
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(ScaleByDPI(2));
    for (int i = 0; i < cpCount; ++i) {
        const TCuePointDef &d = CuePoints()[size_t(i)];
        const QByteArray name(d.Name);
        cbPoint[i] = Named(new QCheckBox(QString::fromLatin1(d.Caption), panel), ("cb" + name).constData());
        sePoint[i] = Named(new TSuNumberBox(panel), ("se" + name).constData());
        sePoint[i]->SetMode(TNumberBoxMode::nbmFloat);
        sePoint[i]->SetDecimal(2);
        sePoint[i]->SetSmallStep(0.01);
        sePoint[i]->SetMinValue(0);
        // A provisional limit in seconds, ten hours for End and one hour for the rest. LoadPoints
        // replaces it with the length of the track once that is known.
        sePoint[i]->SetMaxValue(i == cpEnd ? 36000 : 3600);
        btnSetPoint[i] = NewButton(panel, ("btnSet" + name).constData(), QStringLiteral("Set"));
        // A click leaves the keyboard focus where it was. If the button took it, Space would press
        // the button again instead of starting or stopping the preview.
        btnSetPoint[i]->setFocusPolicy(Qt::NoFocus);
        // Stays null for Hook Out and Voice Ins, which get no Test button, so an entry has to be
        // checked before use.
        btnTestPoint[i] = nullptr;
        // Hook In, Hook Out and Voice Ins form the second column.
        const bool second = i == cpHookIn || i == cpHookOut || i == cpVoiceIns;
        // Hook In begins the second column at row 0, and Mix Start takes the row in the first
        // column that this leaves free. Each group is four cells wide, columns 0 to 3 and 5 to 8,
        // with the lengths between them in column 4.
        const int row = second ? i - cpHookIn : (i == cpMixStart ? cpHookIn : i);
        const int col = second ? 5 : 0;
        grid->addWidget(cbPoint[i], row, col);
        grid->addWidget(sePoint[i], row, col + 1);
        grid->addWidget(btnSetPoint[i], row, col + 2);
        if (i != cpHookOut && i != cpVoiceIns) {
            btnTestPoint[i] = NewButton(panel, ("btnTest" + name).constData(), QStringLiteral("Test"));
            btnTestPoint[i]->setFocusPolicy(Qt::NoFocus);
            grid->addWidget(btnTestPoint[i], row, col + 3);
            connect(btnTestPoint[i], &QPushButton::clicked, this, [this, i] { Preview(i); });
        }
        // The index is captured by value, as the loop variable is gone when the signal arrives.
        // The toggled signal also comes from setChecked, so code that sets a tick without wanting
        // PointClicked has to block it.
        connect(cbPoint[i], &QCheckBox::toggled, this, [this, i] { PointClicked(i); });
        connect(sePoint[i], &QDoubleSpinBox::valueChanged, this, [this, i] { PointValueChanged(i); });
        connect(btnSetPoint[i], &QPushButton::clicked, this, [this, i] { SetPointAtCursor(i); });
    }
    lbFadeInLen = Named(new QLabel(panel), "lbFadeInLen");
    lbMixLen = Named(new QLabel(panel), "lbMixLen");
    lbFadeOutLen = Named(new QLabel(panel), "lbFadeOutLen");
    lbHookLen = Named(new QLabel(panel), "lbHookLen");
    grid->addWidget(lbFadeInLen, cpFadeIn, 4);
    grid->addWidget(lbMixLen, cpMix, 4);
    grid->addWidget(lbFadeOutLen, cpFadeOut, 4);
    grid->addWidget(lbHookLen, cpVoiceIns - cpHookIn + 1, 6);
    for (QLabel *l : {lbFadeInLen, lbMixLen, lbFadeOutLen, lbHookLen})
        l->setVisible(false);
    // Keeps the gap between the two groups while the length labels are hidden.
    grid->setColumnMinimumWidth(4, ScaleByDPI(12));
    grid->setColumnStretch(9, 1);
    return panel;
}

void TForm2::CreateLabels()
{
    // A second call changes nothing. The labels are added in the order of CuePoints(), so label i
    // belongs to point i.
    if (!Waveform->Labels.empty())
        return;
    for (const TCuePointDef &d : CuePoints()) {
        auto l = std::make_unique<TAPLabel>();
        l->Caption = QString::fromLatin1(d.Label);
        l->YPos = ScaleByDPI(d.YPos);
        l->BackColor = d.Color;
        // -1 marks a point that is not set; PointClicked and LoadPoints use the same value.
        l->Pos = -1;
        Waveform->Labels.push_back(std::move(l));
    }
}

void TForm2::PointClicked(int APoint)
{
    if (size_t(APoint) >= Waveform->Labels.size())
        return;
    // Unticking removes just the label. The value stays in its box, so ticking the point again
    // puts the label back where it was.
    Waveform->Labels[size_t(APoint)]->Pos =
        cbPoint[APoint]->isChecked() ? CueLabelPos(APoint, sePoint[APoint]->Value(), FFileLenMs) : -1;
    Waveform->update();
    SetParamsModified();
    RefreshPointTexts();
}

void TForm2::PointValueChanged(int APoint)
{
    if (FDisableSpinEditChangeEvent || size_t(APoint) >= Waveform->Labels.size())
        return;
    if (FApplyingDetectedPoints) {
        RefreshPointTexts();
        return; // a proposal: no label, no tick, no change
    }
    // The label follows the typed value. CueLabelPos also needs the length of the track, so it
    // must be the one of the track shown.
    Waveform->Labels[size_t(APoint)]->Pos = CueLabelPos(APoint, sePoint[APoint]->Value(), FFileLenMs);
    Waveform->update();
    // Entering a value also sets the point. If the tick was off, setChecked calls PointClicked,
    // which arrives at the same label position. While the window is hidden a value does not tick
    // its point.
    if (isVisible())
        cbPoint[APoint]->setChecked(true);
    SetParamsModified();
    RefreshPointTexts();
}

void TForm2::SetPointAtCursor(int APoint)
{
    // Besides a wrong index this refuses the time before a waveform read has given a byte rate, by
    // which the next line divides.
    if (APoint < 0 || APoint >= cpCount || size_t(APoint) >= Waveform->Labels.size() || Waveform->BytesInSecond <= 0)
        return;
    // The cursor is a byte position: byte 441000 at 176400 bytes per second is 2500 ms.
    // Multiplying before dividing keeps the part below a second.
    int64_t pos = Waveform->CursorPos() * 1000 / Waveform->BytesInSecond;
    // What is heard lags the cursor by the pre-listen device's buffer.
    if (PreviewPlaying())
        pos = std::max<int64_t>(0, pos - FBufSize);
    Waveform->Labels[size_t(APoint)]->Pos = pos;
    // The label keeps the exact cursor; the box shows it in hundredths.
    const bool keep = FDisableSpinEditChangeEvent;
    // Otherwise PointValueChanged would move the label to the rounded value: a cursor at 2504 ms
    // shows as 2.50, and the label would lose its 4 ms. The earlier state is put back afterwards,
    // not simply switched off.
    FDisableSpinEditChangeEvent = true;
    sePoint[APoint]->SetValue(CueSeconds(APoint, pos, FFileLenMs));
    FDisableSpinEditChangeEvent = keep;
    {
        // Blocked for the same reason: PointClicked would work out the label again from the
        // rounded box.
        const QSignalBlocker b(cbPoint[APoint]);
        cbPoint[APoint]->setChecked(true);
    }
    SetParamsModified();
    Waveform->update();
    RefreshPointTexts();
}

void TForm2::LabelsDragged()
{
    const bool keep = FDisableSpinEditChangeEvent;
    FDisableSpinEditChangeEvent = true;
    for (int i = 0; i < cpCount && size_t(i) < Waveform->Labels.size(); ++i) {
        // The label of an unticked point is at -1, which is no position and must not reach the
        // box.
        if (!cbPoint[i]->isChecked())
            continue;
        // The loop does not know which label is being dragged, so it goes through all ticked ones.
        // Comparing the box before and after makes only a visible move count as a change, not one
        // too small for two decimals.
        const double before = sePoint[i]->Value();
        sePoint[i]->SetValue(CueSeconds(i, Waveform->Labels[size_t(i)]->Pos, FFileLenMs));
        if (sePoint[i]->Value() != before)
            SetParamsModified();
    }
    FDisableSpinEditChangeEvent = keep;
    RefreshPointTexts();
}

void TForm2::LoadPoints(const TPlaylistEntry &ARec)
{
    for (int i = 0; i < cpCount; ++i) {
        const int32_t stored = ARec.*CuePoints()[size_t(i)].Field;
        const bool set = CueIsSet(i, stored);
        // The limit comes before the value, or a value beyond the length of the previous track
        // would be cut to it. With an unknown length the earlier limit stays.
        if (FFileLenMs > 0)
            sePoint[i]->SetMaxValue(FFileLenMs / 1000.0);
        {
            const QSignalBlocker b(sePoint[i]);
            // Stored milliseconds become seconds, so 2500 shows as 2.50. The sign is dropped for
            // the box only; CueIsSet has already judged the signed number.
            sePoint[i]->SetValue(std::abs(double(stored)) / 1000.0);
        }
        {
            const QSignalBlocker b(cbPoint[i]);
            cbPoint[i]->setChecked(set);
        }
        if (size_t(i) < Waveform->Labels.size())
            Waveform->Labels[size_t(i)]->Pos = set ? CueLabelPos(i, sePoint[i]->Value(), FFileLenMs) : -1;
    }
    Waveform->update();
    RefreshPointTexts();
}

// The counterpart of LoadPoints. Both go through the member pointers in CuePoints(), so they read
// and write the same record fields in the same order.
void TForm2::StorePoints(TPlaylistEntry &ARec) const
{
    for (int i = 0; i < cpCount; ++i) {
        // End at 0 is no end.
        const int32_t v = CueStored(cbPoint[i]->isChecked(), sePoint[i]->Value());
        ARec.*CuePoints()[size_t(i)].Field = i == cpEnd && v == 0 ? -1 : v;
    }
}

// Sits on the application, so it sees the events of every object in the program and has to pick
// its own. Returning true ends the event there; the rest goes on to the base class. Mouse, resize
// and wheel events are tied to particular controls, while keys are taken from any widget of this
// window before that widget gets them.
bool TForm2::eventFilter(QObject *AObject, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::MouseButtonPress && (AObject == tbLevel || AObject == tbVolume) &&
        static_cast<QMouseEvent *>(AEvent)->button() == Qt::RightButton) {
        if (AObject == tbLevel)
            tbLevel->SetPosition(0);
        else
            tbVolume->SetPosition(1000); // held at 999
        return true;
    }
    if (AObject == sbWave->viewport() && AEvent->type() == QEvent::Resize) {
        // The waveform and its ruler fill the height; the width is the zoom's.
        const QSize v = sbWave->viewport()->size();
        // Once a waveform is shown its width belongs to the zoom and only the height follows the
        // viewport. Before that the panel takes the full visible size.
        pnWave->resize(Waveform->BytesInSecond > 0 && Waveform->DataReady ? pnWave->width() : v.width(), v.height());
    }
    if (AObject == Waveform && AEvent->type() == QEvent::Wheel) {
        const auto *w = static_cast<QWheelEvent *>(AEvent);
        const QPoint d = w->angleDelta();
        // Ctrl is only passed on; the wheel zooms with and without it. The event is consumed in
        // any case, so the scroll area does not scroll as well.
        const bool ctrl = w->modifiers() & Qt::ControlModifier;
        if (d.y() > 0)
            ZoomIn(ctrl);
        else if (d.y() < 0)
            ZoomOut(ctrl);
        return true;
    }
    // Dialogs opened from the editor are windows of their own, so they fail this test and keep
    // their keys.
    if (AEvent->type() == QEvent::KeyPress && AObject->isWidgetType() &&
        static_cast<QWidget *>(AObject)->window() == this) {
        const auto *k = static_cast<QKeyEvent *>(AEvent);
        // The keypad flag is masked out, so plus and minus work from both parts of the keyboard.
        // The asterisk asks for the flag separately, because it counts only from the keypad.
        const Qt::KeyboardModifiers mods =
            k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (mods == Qt::ControlModifier) {
            const bool keypad = k->modifiers() & Qt::KeypadModifier;
            if (k->key() == Qt::Key_Minus) {
                ZoomOut();
                return true;
            }
            if (k->key() == Qt::Key_Plus || k->key() == Qt::Key_Equal) {
                ZoomIn();
                return true;
            }
            if (k->key() == Qt::Key_Asterisk && keypad) {
                FitZoom();
                return true;
            }
        }
        if (k->key() == Qt::Key_F12 && mods == Qt::NoModifier) {
            StopPreview();
            return true;
        }
        if (k->key() == Qt::Key_Space && (mods == Qt::NoModifier || mods == Qt::AltModifier)) {
            // Typing in an edit, or pressing a focused button, keeps its own Space.
            QWidget *focus = QApplication::focusWidget();
            if (!qobject_cast<QLineEdit *>(focus) && !qobject_cast<QAbstractSpinBox *>(focus) &&
                !qobject_cast<QComboBox *>(focus) && !qobject_cast<QAbstractButton *>(focus) &&
                !qobject_cast<QPlainTextEdit *>(focus)) {
                if (PreviewPlaying())
                    StopPreview();
                else
                    Preview(kPreviewPlayButton, kPreviewFromCursor);
                return true;
            }
        }
        // The keys that set a point are tried before those that focus its box. A negative answer
        // means that the key belongs to no point.
        const int point = CuePointOfKey(k->key(), k->modifiers());
        if (point >= 0) {
            SetPointAtCursor(point);
            return true;
        }
        const int edit = CueEditOfKey(k->key(), k->modifiers());
        if (edit >= 0) {
            sePoint[edit]->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(AObject, AEvent);
}

// Works everything out anew from the ticks, the boxes and the track length and keeps no state of
// its own, so it can be called after any change to them.
void TForm2::RefreshPointTexts()
{
    auto on = [this](int APoint) { return cbPoint[APoint]->isChecked(); };
    auto val = [this](int APoint) { return sePoint[APoint]->Value(); };
    // A negative length is shown as (0.00s).
    auto secs = [](double AValue) { return QString::asprintf("(%.2fs)", std::max(0.0, AValue)); };

    // The fade-in counts from Start if that is set, otherwise from the beginning of the file:
    // Start at 1.50 and Fade In at 4.00 give (2.50s).
    const double start = on(cpStart) && val(cpStart) > 0 ? val(cpStart) : 0;
    lbFadeInLen->setText(secs(val(cpFadeIn) - start));
    lbFadeInLen->setVisible(on(cpFadeIn));
    // Time from the point to End, or to the end of the file without one.
    const double len = FFileLenMs / 1000.0;
    const bool end = on(cpEnd) && val(cpEnd) > 0;
    auto toEnd = [&](int APoint) { return end ? val(cpEnd) - (len - val(APoint)) : len - val(APoint); };
    lbMixLen->setText(secs(toEnd(cpMix)));
    lbMixLen->setVisible(on(cpMix));
    lbFadeOutLen->setText(secs(toEnd(cpFadeOut)));
    lbFadeOutLen->setVisible(on(cpFadeOut));
    // The absolute difference, so the two hook points may be set in either order.
    lbHookLen->setText(QString::asprintf("(%.1fs)", std::abs(val(cpHookOut) - val(cpHookIn))));
    lbHookLen->setVisible(on(cpHookIn) && on(cpHookOut));

    const bool both = on(cpStart) && on(cpEnd);
    // A Start behind the End gives 0, not a negative duration. The value is used only when both
    // points are ticked.
    const int64_t durMs = std::max<int64_t>(0, std::llround((val(cpEnd) - val(cpStart)) * 1000));
    for (int i = 0; i < cpCount; ++i) {
        QString hint = FormatTimeTenths(int64_t(std::llround(val(i) * 1000)));
        if (both && (i == cpStart || i == cpEnd))
            hint += QStringLiteral(" (duration: ") + FormatTimeTenths(durMs) + u')';
        sePoint[i]->setToolTip(hint);
    }

    // While the preview plays its timer shows the position instead.
    if (PreviewPlaying())
        return;
    QString t = FormatTimeTenths(PreviewLengthMs());
    if (both)
        t += QStringLiteral(" (%1)").arg(FormatTimeTenths(durMs));
    lbTime->setText(t);
}

bool TForm2::Detecting() const
{
    // A scan that was told to stop still counts here until its thread has really finished.
    for (const auto &t : FDetectThreads)
        if (!t->Finished())
            return true;
    return false;
}

void TForm2::StartPointDetection()
{
    // Only finished threads are removed. Destroying a running one would make the window wait for
    // its end, so the scan of an earlier track stays in the list until a later call.
    std::erase_if(FDetectThreads, [](const std::unique_ptr<TDetectPointsThrd> &t) { return t->Finished(); });
    // Captured by value, as FLoadGen itself will have moved on if another track is loaded before
    // the scan reports.
    const uint64_t gen = FLoadGen;
    auto t = std::make_unique<TDetectPointsThrd>(FFN, this, [this, gen](const TTrackScanData &AData) {
        ApplyDetectedPoints(gen, AData);
    });
    t->Start();
    FDetectThreads.push_back(std::move(t));
    ++FDetectionsStarted;
}

void TForm2::ApplyDetectedPoints(uint64_t AGeneration, const TTrackScanData &AData)
{
    // A scan that could not open the file measured nothing.
    if (AGeneration != FLoadGen || FClosing || AData.length_sec <= 0)
        return;
    // The flag makes PointValueChanged treat the new values as proposals, so it must be on for
    // every SetValue below and off again before the user can edit.
    FApplyingDetectedPoints = true;
    // The ticks are tested again now, not just at the start of the scan, because the user may have
    // set a point while it ran; such a value is not overwritten.
    if (!cbPoint[cpStart]->isChecked())
        sePoint[cpStart]->SetValue(AData.start_sec);
    if (!cbPoint[cpEnd]->isChecked())
        sePoint[cpEnd]->SetValue(AData.length_sec - AData.end_sec);
    // This value is in milliseconds, unlike the two above: 183250 becomes 183.25. A negative one
    // is skipped.
    if (!cbPoint[cpMix]->isChecked() && AData.DetectedMixPoint >= 0)
        sePoint[cpMix]->SetValue(AData.DetectedMixPoint / 1000.0);
    FApplyingDetectedPoints = false;
    RefreshPointTexts();
}
