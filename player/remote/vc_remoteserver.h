#pragma once
// The remote server's connections. One watcher thread takes every new connection and reads
// its request head (the TLS handshake too) without tying a worker to it, bounded in size,
// line count and time; only a whole head goes to a worker, which has the library parse and
// answer it. A wrong-password pause and the closing of a connection whose body was not read
// are the watcher's too, so no worker waits for a clock or a slow client.
#include <functional>
#include <memory>
#include <string>
#include <openssl/ssl.h>

namespace httplib {
class Server;
}

namespace vc {

// The largest request head (request line and headers) and its line count; more is refused
// at once (431, or 414 when the request line alone does not fit).
constexpr size_t cMaxRequestHead = 32768;
constexpr int cMaxRequestHeadLines = 100;
// The time a client has from connecting to the end of its head.
constexpr int cRequestHeadTimeoutMs = 10000;
// The time a POST body has until its sender passed the password check.
constexpr int cUncheckedBodyTimeoutMs = 30000;
// Connections whose head has not arrived; more are closed at once.
constexpr int cMaxWaitingConnections = 512;

// A server with those rules: over TLS when ATlsSetup is set (it sets up the context).
// AWorkers requests are answered at once.
std::unique_ptr<httplib::Server> MakeRemoteHttpServer(const std::function<bool(SSL_CTX &)> &ATlsSetup, int AWorkers);

// Binds a server of MakeRemoteHttpServer, with room for bursts of new connections.
bool BindRemoteHttpServer(httplib::Server &AServer, const std::string &AHost, int APort);

// For the request a worker answers now: its answer goes out APauseMs after it is written,
// without the worker waiting.
void PauseRemoteAnswer(int APauseMs);
// For the request a worker answers now: its sender passed the password check, so its body
// may take as long as its size needs.
void RemoteSenderChecked();

} // namespace vc
