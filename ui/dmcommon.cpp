/*
 * Builds the shared set of button images from a fixed table that maps each button name to an icon
 * name. CreateCommonDataModule makes the one module and keeps dmCommon pointing at it for as long
 * as it lives.
 */
#include "ui/dmcommon.h"

#include "ui/vc_icons.h"

#include <QCoreApplication>

TdmCommon *dmCommon = nullptr;

namespace {

// Button image names and the icons of the program's own set that draw them.
struct TImageName
{
    const char *Name;
    const char *Icon;
};
constexpr TImageName kImages[] = {
    {"settings", "preferences-system"}, {"Plus", "list-add"},       {"minus", "list-remove"},
    {"up", "go-up"},                     {"down", "go-down"},         {"clear", "edit-clear"},
    {"Save", "document-save"},           {"Save2", "document-save-as"}, {"left", "go-previous"},
    {"right", "go-next"},                {"new", "document-new"},     {"open", "document-open"},
    {"edit", "document-properties"},     {"import", "go-jump"},       {"filter", "edit-find"},
    {"play", "media-playback-start"},    {"stop", "media-playback-stop"}, {"Warning", "dialog-warning"},
    {"Sort Down", "view-sort-descending"}, {"Reset", "edit-undo"},    {"refresh", "view-refresh"},
    {"search", "system-search"},
};

} // namespace

TdmCommon::TdmCommon(QObject *AParent) : QObject(AParent)
{
    setObjectName(QStringLiteral("dmCommon"));
    for (const TImageName &i : kImages) {
        const QString name = QString::fromLatin1(i.Name);
        icImages.FIcons.insert(name, vc::ProgramIcon(QString::fromLatin1(i.Icon)));
        // The hash keeps no order, so the names are also listed in table order.
        icImages.FNames.append(name);
    }
}

TdmCommon *CreateCommonDataModule(QObject *AParent)
{
    if (!dmCommon) {
        // Only the first call's parent counts; without one, the application object becomes the
        // owner.
        dmCommon = new TdmCommon(AParent ? AParent : QCoreApplication::instance());
        // Once the owner has deleted the module, the pointer is null again and a later call builds
        // a new one.
        QObject::connect(dmCommon, &QObject::destroyed, [] { dmCommon = nullptr; });
    }
    return dmCommon;
}
