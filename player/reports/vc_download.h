#pragma once
// The "download" command: one file fetched over HTTP(S) or FTP into a local file, on a
// thread of its own, listed among the running events while it runs.
//
//   download <address> [file]
//   download podcast <feed> <file>          the newest episode of the feed
//   download podcast_today <feed> <file>    only an episode published today
//
// The data arrive in a temporary file beside the target, which replaces the target only
// when the whole download succeeded: a failure, or no episode today, leaves the old file.
// Only http, https and ftp addresses are fetched (FTP over TLS when the server offers it);
// the target must be a file the player may write; a download larger than the size cap is
// an error. One main-log line tells the end: "Download complete [address] (N Kbytes saved to
// file)", "Download skipped: no podcast for today" or "Download file error: ..." (an error).
// Addresses are logged without their user name and password.
#include <QString>

#include <cstdint>

namespace vc {

// The most one download may bring.
constexpr int64_t DownloadSizeCap = int64_t(4) << 30;

struct TDownloadOptions
{
    int64_t SizeCap = DownloadSizeCap;
    QString CAFile; // a station's own certificate authority; empty: the system's store
};
void SetDownloadOptions(const TDownloadOptions &AOptions);

// Starts the download of a whole command text ("download ..."). Main thread.
void StartDownload(const QString &ACmd);
// Downloads still running.
int RunningDownloads();
// Stops the running downloads and waits for them (the program's end). Main thread.
void StopDownloads();

// The address as it may be shown: without "user:password@".
QString DisplayAddress(const QString &AUrl);

} // namespace vc
