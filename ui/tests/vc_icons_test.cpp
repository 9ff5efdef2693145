// The program's own icons: every name the windows ask for is shipped, in the small sizes
// the tool bars draw, whatever the desktop's icon theme; the set's licence comes along.
#include "ui/vc_icons.h"

#include <QFile>
#include <QIcon>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

TEST(ProgramIcons, EveryNameIsShippedAndDrawsWithoutAnIconTheme)
{
    const QString theme = QIcon::themeName();
    QIcon::setThemeName(QStringLiteral("no-such-theme"));
    const QStringList names = vc::ProgramIconNames();
    for (const char *name : {"edit-cut", "edit-copy", "edit-paste", "edit-undo", "document-open", "list-add",
                             "insert-object", "folder-open", "media-playlist-shuffle", "folder-music",
                             "x-office-calendar", "x-office-spreadsheet", "window-new", "media-playback-start",
                             "media-playback-pause", "media-playback-stop", "media-skip-forward",
                             "media-skip-backward", "media-playlist-repeat", "process-stop", "view-refresh"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(names.contains(QLatin1String(name)));
        const QIcon icon = vc::ProgramIcon(QLatin1String(name));
        ASSERT_FALSE(icon.isNull());
        for (int size : {16, 24}) {
            const QPixmap p = icon.pixmap(size);
            ASSERT_FALSE(p.isNull());
            EXPECT_EQ(p.width(), size);
        }
    }
    // A name the program does not ship asks the desktop, which has none here.
    EXPECT_TRUE(vc::ProgramIcon(QStringLiteral("no-such-icon")).isNull());
    QIcon::setThemeName(theme);

    QFile licence(QStringLiteral(":/icons/COPYING"));
    ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
    const QByteArray text = licence.readAll();
    EXPECT_TRUE(text.contains("CC-BY-SA-3.0")) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains("LGPL-3"));
}

} // namespace
