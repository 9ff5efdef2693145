/*
 * Sends the messages of ALSA and JACK to one replaceable sink in place of the libraries' own
 * output. Both handlers turn a message into a prefixed line and pass it to deliver, which trims
 * line ends and drops the line when no sink is set. Threads share the sink under g_lock, and the
 * environment JACK reads is set before main.
 */
#include "platform/audiolib/audiolib_messages.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace vc::audiolib {

namespace {

std::mutex g_lock;
MessageSink g_sink;

// Before main, while the process has one thread: the environment is not to be changed
// later, when other threads may read it.
const bool g_noJackServerStart = [] {
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    return true;
}();

void deliver(std::string line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.empty())
        return;
    MessageSink sink;
    {
        // The sink is copied and then called with the lock released, so it may itself call
        // SetMessageSink without a deadlock.
        std::lock_guard g(g_lock);
        sink = g_sink;
    }
    if (sink)
        sink(line);
}

void alsaHandler(const char *file, int lineNo, const char *function, int err, const char *fmt, ...)
{
    // A longer message is cut to 1023 characters.
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    std::string msg = std::string("ALSA ") + (file ? file : "?") + ':' + std::to_string(lineNo) + ' ' +
                      (function ? function : "?") + ": " + text;
    if (err)
        msg += std::string(": ") + snd_strerror(err);
    deliver(std::move(msg));
}

void jackMessage(const char *text) { deliver(std::string("JACK ") + (text ? text : "")); }

} // namespace

void SetMessageSink(MessageSink sink)
{
    std::lock_guard g(g_lock);
    g_sink = std::move(sink);
}

bool HasMessageSink()
{
    std::lock_guard g(g_lock);
    return bool(g_sink);
}

void InstallSoundSystemMessageHandlers()
{
    static std::once_flag once;
    // Later calls change nothing, from whatever thread they come.
    std::call_once(once, [] {
        (void)g_noJackServerStart;
        snd_lib_error_set_handler(&alsaHandler);
        jack_set_error_function(&jackMessage);
        jack_set_info_function(&jackMessage);
    });
}

} // namespace vc::audiolib
