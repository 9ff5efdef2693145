// The list's cell texts, laid out once each: every one is drawn pixel for pixel as
// QPainter::drawText draws the text cut by QFontMetrics::elidedText, at widths around where
// each text stops fitting, in cells lower than the font, and when drawn again from the store.
// The list's header keeps its size hint across lists and has the one a plain header has.
#include "trackvault/tv_model.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace vc::tv;

constexpr int Flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

// Gives every drawing the same white image, font and pen, so two results differ only by what ADraw
// did. The widest cell, 250 from x 3, still fits into the 260 pixels.
QImage Drawn(const std::function<void(QPainter &)> &ADraw, const QFont &AFont)
{
    QImage img(260, 30, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(AFont);
    p.setPen(Qt::black);
    ADraw(p);
    return img;
}

TEST(CellTexts, DrawnAsQPainterDrawsTheCutText)
{
    QWidget list;
    list.resize(300, 40);
    QStyleOptionViewItem o;
    o.initFrom(&list);
    o.widget = &list;
    // initFrom fills the common style fields but not the view item's font, which has to be set by
    // hand to match the metrics.
    o.font = list.font();
    o.fontMetrics = list.fontMetrics();
    const QFontMetrics &fm = o.fontMetrics;
    const QFontMetricsF fmf(o.font);

    struct Case
    {
        const char16_t *Text;
        bool Own; // laid out by the store, not by QPainter
    };
    const Case cases[] = {
        {u"Artist 70", true},
        {u"Title number 770", true},
        {u"/srv/music/Artist 70/Title number 770.mp3", true},
        {u"03:00", true},
        {u"0", true},
        {u"W", true},
        {u"AVAVAV Wa Te Yo To. LT", true}, // kerning pairs
        {u"office affluent fjord", true},  // ligatures where the font has them
        {u"Ünïcödé Ελληνικά Кириллица", true},
        {u"日本語のタイトル mixed", true},
        {u"2026-12-19 22:40:00", true},
        {u"\u2013\u2013:\u2013\u2013", true},
        {u"A\u2026B...", true},
        {u"עברית text", false},      // right to left
        {u"e\u0301te\u0301", false}, // combining accents
        {u"tab\there", false},
        {u"trailing  ", false},
        {u"soft\u00ADhyphen", false},
        {u"zero\u200Bwidth", false},
    };
    TCellTexts texts;
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.Text);
        const qreal w = fmf.horizontalAdvance(text);
        std::vector<int> widths = {0, 1, 4, 8, 12, 20, 40, 94, 250};
        // Steps pixel by pixel over the point where the text stops fitting: an advance of 61.4
        // gives the widths 58 to 64. Short texts are held at 0 so that no width is negative.
        for (int d = -3; d <= 3; ++d)
            widths.push_back(std::max(0, int(std::floor(w)) + d));
        for (int d : {-1, 0, 1})
            widths.push_back(std::max(0, int(std::floor(w / 2)) + d));
        for (const int width : widths) {
            for (const int height : {18, 8}) {
                const QRect rect(3, 4, width, height);
                const QImage want = Drawn(
                    [&](QPainter &p) {
                        // Skips the cut when even the widest glyph repeated would fit: with a
                        // maxWidth of 20, five characters need 100, so a width of 250 takes the
                        // text whole and 94 leaves it to elidedText. The cast keeps the product
                        // out of int range limits.
                        const bool fits = qsizetype(fm.maxWidth()) * text.size() <= rect.width();
                        p.drawText(rect, Flags, fits ? text : fm.elidedText(text, Qt::ElideRight, rect.width()));
                    },
                    o.font);
                for (int pass = 0; pass < 2; ++pass) { // laid out, then from the store
                    const QImage got = Drawn([&](QPainter &p) { texts.Draw(&p, rect, text, o); }, o.font);
                    EXPECT_TRUE(got == want) << text.toStdString() << " width " << width << " height " << height
                                             << " pass " << pass;
                }
            }
        }
        // A text left to QPainter must add nothing to the store at any of the widths tried.
        EXPECT_EQ(texts.Count() > 0, c.Own) << text.toStdString();
        // Emptied for each case, or entries of the text before would make the count above zero for
        // one that was never stored.
        texts.Clear();
        EXPECT_EQ(texts.Count(), 0);
    }
}

TEST(LibraryHeader, SizeHintAsAPlainHeaderAfterEachChange)
{
    TLibraryModel model;
    QWidget window;
    TLibraryHeader ours(&window);
    // The reference header gets the same model and parent, so font and style sheet changes on the
    // window reach both.
    QHeaderView plain(Qt::Horizontal, &window);
    plain.setSectionsMovable(true);
    plain.setStretchLastSection(true);
    plain.setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (QHeaderView *h : {static_cast<QHeaderView *>(&ours), &plain})
        h->setModel(&model);
    const auto check = [&](const char *AStep) {
        EXPECT_EQ(ours.sizeHint(), plain.sizeHint()) << AStep;
        // Asked twice because the first call may work the hint out and the second may return the
        // kept one; both must agree with the plain header.
        EXPECT_EQ(ours.sizeHint(), plain.sizeHint()) << AStep << " (again)";
    };
    check("first");
    const QSize first = ours.sizeHint();
    model.SetRows({{1, QStringLiteral("/m/a.mp3")}});
    check("a new list");
    model.SetCaption(3, QStringLiteral("Two\nlines"));
    check("a caption of two lines");
    EXPECT_GT(ours.sizeHint().height(), first.height());
    // Going back to one line checks that a kept hint can shrink as well as grow.
    model.SetCaption(3, QStringLiteral("Year"));
    check("the caption back");
    for (QHeaderView *h : {static_cast<QHeaderView *>(&ours), &plain}) {
        // The indicator is set on both headers, and the new list is set before the check, so the
        // hint has to hold across both changes.
        h->setSortIndicatorShown(true);
        h->setSortIndicator(2, Qt::DescendingOrder);
    }
    model.SetRows({});
    check("sorted");
    for (QHeaderView *h : {static_cast<QHeaderView *>(&ours), &plain})
        h->setSectionHidden(0, true);
    check("a column hidden");
    QFont big = window.font();
    // The window's font is inherited by both headers; a size of 9 becomes 22, enough to make the
    // hint taller than the first one.
    big.setPointSize(big.pointSize() * 2 + 4);
    window.setFont(big);
    check("a larger font");
    EXPECT_GT(ours.sizeHint().height(), first.height());
    // A type selector also matches subclasses, so the padding applies to TLibraryHeader as well as
    // to the plain header.
    window.setStyleSheet(QStringLiteral("QHeaderView::section { padding: 12px; }"));
    check("a style sheet");
}

} // namespace
