// vellacast_guard: the player's watchdog. "<pid> <executable>" watches the player;
// "--restart..." modes restart it on its own request.
#include "guard/watchdog.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return vc::guard::RunGuard(args);
}
