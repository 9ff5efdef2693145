// vellacast_helper: work other programs of the suite keep out of their own process.
// "--info <window>" serves tag reads and writes for the program that owns <window>;
// "--picresize <window>" scales cover pictures for it; anything else is the encoder mode,
// "<window> <source> <output folder> <extension> <command>", which converts one file.
#include "core/sysutils.h"
#include "helper/composition.h"
#include "helper/encodermode.h"
#include "helper/picservice.h"
#include "helper/tagservice.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // No windows here: a message box of the layers below becomes a logged line.
    vc::SetMessageBoxPresenter(vc::LogMessageBox);
    const QStringList args = QCoreApplication::arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("--info")) {
        TTagLibFrm form;
        if (!form.Init(args.value(2)))
            return 0;
        return QCoreApplication::exec();
    }
    if (mode == QLatin1String("--picresize")) {
        TResizeFrm form;
        if (!form.InitResize(args.value(2)))
            return 0;
        return QCoreApplication::exec();
    }
    vc::ComposeEncoderLayers(QCoreApplication::applicationFilePath());
    TForm5 form;
    return form.Run(args.mid(1));
}
