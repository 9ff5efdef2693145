#pragma once
// A private ALSA configuration for audio library tests (ALSA_CONFIG_PATH), with real ALSA
// devices without hardware: "null" ones, and "file" ones that write what they play to a file.
#include "platform/audiolib/pa_devices.h"
#include "testsupport/testutil.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>
#include <string>

namespace vc {

// Points ALSA at a private configuration for the life of the object and
// makes PortAudio read it; restores the old one afterwards.
class AlsaConfig
{
public:
    AlsaConfig()
    {
        if (const char *old = std::getenv("ALSA_CONFIG_PATH"))
            m_old = old;
    }
    ~AlsaConfig()
    {
        if (m_old)
            setenv("ALSA_CONFIG_PATH", m_old->c_str(), 1);
        else
            unsetenv("ALSA_CONFIG_PATH");
        if (m_acquired) {
            PaHost::rescan();
            PaHost::release();
        }
    }
    // Each configuration goes to a new file, so ALSA cannot mistake it for the last one.
    PaStatus use(const QString &text)
    {
        const QString path = m_dir.filePath(QStringLiteral("alsa%1.conf").arg(++m_count));
        if (!vctest::writeFile(path, text.toUtf8()))
            return PaStatus::InitFailed;
        setenv("ALSA_CONFIG_PATH", QFile::encodeName(path).constData(), 1);
        if (!m_acquired) {
            const PaStatus s = PaHost::acquire();
            if (s != PaStatus::Ok)
                return s;
            m_acquired = true;
        }
        return PaHost::rescan();
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    std::optional<std::string> m_old;
    bool m_acquired = false;
    int m_count = 0;
};


} // namespace vc
