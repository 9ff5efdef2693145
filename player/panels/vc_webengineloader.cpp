#include "player/panels/vc_webengineloader.h"

#include "core/threadassert.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QOpenGLContext>

#include <algorithm>
#include <memory>
#include <unistd.h>
#include <vector>

// Qt's own, exported for its modules: the context every other shares with.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *AContext);
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();
QT_END_NAMESPACE

namespace vc {

namespace {

struct TModule
{
    QString Path;
    web::IWebEngine *Engine = nullptr;
    std::vector<std::unique_ptr<QLibrary>> Libraries; // every library loaded, kept loaded
};

TModule &Module()
{
    static TModule m;
    return m;
}

// The engine draws through a context shared with the program's windows. Linked, it makes
// one as the application starts; loaded later, it finds the one made here, before the
// module (whose load checks for it) and only when a page is first shown.
void EnsureShareContext()
{
    if (qt_gl_global_share_context() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    auto *context = new QOpenGLContext(QCoreApplication::instance());
    context->create(); // may fail (no display's GL): the engine then draws in software
    qt_gl_set_global_share_context(context);
}

// The engine refuses to start its sandbox for the root user and then ends the whole process
// (playout with it). Only the operator's own QTWEBENGINE_DISABLE_SANDBOX (or the engine's
// "--no-sandbox" flag) lets it run pages unsandboxed there.
bool SandboxRefusedForRoot()
{
    if (::geteuid() != 0 || !qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        return false;
    return !qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox"));
}

} // namespace

QString WebEngineModulePath()
{
    const TModule &m = Module();
    if (!m.Path.isEmpty())
        return m.Path;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/vellacast_webengine.so");
}

void SetWebEngineModulePath(const QString &APath)
{
    Module().Path = APath;
    Module().Engine = nullptr;
}

web::IWebEngine *WebEngine(QString *AError)
{
    VC_ASSERT_MAIN_THREAD();
    TModule &m = Module();
    if (m.Engine)
        return m.Engine;
    const QString path = WebEngineModulePath();
    QString error;
    if (!QFileInfo(path).isAbsolute()) {
        error = QStringLiteral("%1: not an absolute path").arg(path);
    } else if (!QFileInfo::exists(path)) {
        error = QStringLiteral("%1: no such file").arg(path);
    } else if (SandboxRefusedForRoot()) {
        error = QStringLiteral("The web engine does not run for the root user with its sandbox. Run the player "
                               "as a normal user, or set QTWEBENGINE_DISABLE_SANDBOX=1 to show pages without it.");
    } else {
        EnsureShareContext();
        auto lib = std::make_unique<QLibrary>(path);
        if (!lib->load()) {
            error = lib->errorString();
        } else if (auto entry = reinterpret_cast<web::TEntryPoint>(lib->resolve(web::EntryPoint)); !entry) {
            error = QStringLiteral("%1: no entry point %2").arg(path, QLatin1String(web::EntryPoint));
        } else if (web::IWebEngine *e = entry(web::InterfaceVersion); !e) {
            error = QStringLiteral("%1: made for another version of the program").arg(path);
        } else {
            m.Engine = e;
        }
        // Never unloaded: the views an engine made live on, and their code with them; a
        // library that gave none may have started its own threads on loading.
        const bool kept = std::any_of(m.Libraries.begin(), m.Libraries.end(),
                                      [&](const auto &l) { return l->fileName() == lib->fileName(); });
        if (lib->isLoaded() && !kept)
            m.Libraries.push_back(std::move(lib));
        if (m.Engine)
            return m.Engine;
    }
    if (AError)
        *AError = error;
    return nullptr;
}

QString WebEngineInstallHint()
{
    return QStringLiteral("Please install the web engine (Debian package qt6-webengine):\n"
                          "https://packages.debian.org/qt6-webengine");
}

} // namespace vc
