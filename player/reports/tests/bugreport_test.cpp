// Sending the crash reports to a local HTTPS receiver with a certificate made for the test:
// the multipart request as the receiver parses it, the archive's entries as unzip lists
// them, the reports gone only after the service took them; HTTP errors, an untrusted
// certificate, an http:// or empty address and a stop while the archive is made keep them.
#include "player/reports/vc_bugreport.h"

#include "core/exception.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Answers every POST with the status of argv[4] after writing what it got into argv[3]:
// "request" (field name, file name, part type, part count) and "got.zip".
const char *ReceiverScript = R"PY(
import sys, http.server, ssl, email.parser, email.policy
port, cert, key, out, status = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
class H(http.server.BaseHTTPRequestHandler):
    def do_POST(s):
        body = s.rfile.read(int(s.headers['Content-Length']))
        ctype = s.headers['Content-Type']
        msg = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
            b'Content-Type: ' + ctype.encode() + b'\r\n\r\n' + body)
        parts = list(msg.iter_parts())
        p = parts[0]
        open(out + '/got.zip', 'wb').write(p.get_payload(decode=True))
        open(out + '/request', 'w').write('%s %s %s %s %d' % (s.path, p.get_param('name', header='content-disposition'),
                                          p.get_filename(), p.get_content_type(), len(parts)))
        s.send_response(status)
        s.send_header('Content-Length', '2')
        s.end_headers()
        s.wfile.write(b'ok')
    def log_message(s, *a):
        pass
srv = http.server.HTTPServer(('127.0.0.1', port), H)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
print('ready', flush=True)
srv.serve_forever()
)PY";

// Drives a TBugreportSender against a Python HTTPS server run as a child process. SetUp fills a
// data folder with three reports and two files that must stay; a test then gets an address from
// Serve, passes it to Send and checks three things: the lines and errors collected, the reports
// still in the folder, and what the server wrote into Out. Receiver is a single process object, so
// a test that calls Serve again has to end the running server first.
class BugReports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Data = Dir.filePath(QStringLiteral("data"));
        Out = Dir.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(Data + QStringLiteral("/sub")));
        ASSERT_TRUE(QDir().mkpath(Out));
        // Only the paths are set here. Serve makes the two files on its first call, so a test
        // without a receiver doesn't run openssl.
        Cert = Dir.filePath(QStringLiteral("cert.pem"));
        Key = Dir.filePath(QStringLiteral("key.pem"));
        // Listed in name order, '.' before '_' and '2' before 'x', because Left() and Sorted() are
        // compared with this list element by element.
        Reports = {QStringLiteral("bugreport.txt"), QStringLiteral("bugreport_20261219-101500.txt"),
                   QStringLiteral("bugreport_x.txt")};
        for (const QString &n : Reports)
            ASSERT_TRUE(vctest::writeFile(Data + QLatin1Char('/') + n, "crash in " + n.toUtf8() + "\n"));
        // Two files the sender must leave alone: one has a matching name but lies a folder deeper,
        // the other lies in the right folder under another name.
        ASSERT_TRUE(vctest::writeFile(Data + QStringLiteral("/sub/bugreport_old.txt"), "elsewhere"));
        ASSERT_TRUE(vctest::writeFile(Data + QStringLiteral("/notes.txt"), "not a report"));
    }
    void TearDown() override
    {
        // The script serves until it is killed. Waiting for its end keeps the process from still
        // running when the QProcess object and the temporary folder are destroyed.
        if (Receiver.state() != QProcess::NotRunning) {
            Receiver.kill();
            Receiver.waitForFinished(20000);
        }
    }
    // A receiver answering AStatus on a fresh port; its address.
    QString Serve(int AStatus)
    {
        // Made once per test and reused by a second Serve. The certificate is self-signed, so the
        // same file can be given to the sender as its CA file. The address is in subjectAltName
        // because the client checks the host it connects to, and -nodes leaves the key without a
        // passphrase the script would have to supply.
        if (!QFile::exists(Cert)) {
            EXPECT_EQ(vctest::runProgram(QStringLiteral("openssl"),
                                         {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                                          "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", Key,
                                          "-out", Cert}),
                      0);
        }
        const int port = vctest::freePort();
        // With -c Python sets argv[0] to "-c", so the values after the script arrive as argv[1] to
        // argv[5]: port, certificate, key, output folder, status.
        Receiver.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                          : QStringLiteral("python3"),
                       {QStringLiteral("-c"), QString::fromUtf8(ReceiverScript), QString::number(port), Cert, Key, Out,
                        QString::number(AStatus)});
        EXPECT_TRUE(Receiver.waitForStarted(20000));
        // The script prints its line only after the port is bound and TLS is set up, so a request
        // sent after this finds a listening server. If the process dies or stays silent, the loop
        // breaks and the comparison with "ready" fails.
        while (!Receiver.canReadLine())
            if (!Receiver.waitForReadyRead(60000))
                break;
        EXPECT_EQ(Receiver.readLine().trimmed(), QByteArray("ready"));
        return QStringLiteral("https://127.0.0.1:%1/upload").arg(port);
    }
    // Lines holds the progress texts given to the constructor's callback, Errors the texts given
    // to OnError. They are kept apart because some endings show a last line without raising an
    // error.
    struct TRun
    {
        QStringList Lines;
        QStringList Errors;
    };
    // One run of the sender to its end; AOnLine may stop it.
    TRun Send(const QString &AURL, const QString &ACAFile,
              const std::function<void(TBugreportSender &, const QString &)> &AOnLine = {})
    {
        TRun r;
        // Declared before the object is made because the callback captures the pointer by
        // reference: it is still null while the constructor's argument is built and is read only
        // when a line arrives.
        TBugreportSender *t = nullptr;
        t = new TBugreportSender([&r, &t, AOnLine](const QString &S) {
            r.Lines << S;
            if (AOnLine)
                AOnLine(*t, S);
        });
        t->DataFolder = Data;
        t->URL = AURL;
        t->CAFile = ACAFile;
        t->OnError = [&r](const QString &AText) { r.Errors << AText; };
        t->Start();
        // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
        // returns a value. The sender is deleted before r is returned, because its callbacks write
        // into r.
        EXPECT_TRUE(vctest::waitUntil([t] { return t->Finished(); }, 60000));
        delete t;
        return r;
    }
    // entryList gives bare names and doesn't descend, so sub/bugreport_old.txt is not among them.
    // The name order makes the result directly comparable with Reports.
    QStringList Left() const
    {
        return QDir(Data).entryList({QStringLiteral("bugreport*.txt")}, QDir::Files, QDir::Name);
    }
    // Works on its own copy of the list. It is used for names whose order in the archive is not
    // part of what is checked.
    QStringList Sorted(QStringList AList) const
    {
        AList.sort();
        return AList;
    }

    QTemporaryDir Dir;
    QString Data, Out, Cert, Key;
    QStringList Reports;
    QProcess Receiver;
};

} // namespace

TEST_F(BugReports, SentReportsLeaveTheFolder)
{
    const QString url = Serve(200);
    const TRun r = Send(url, Cert);
    // The whole sequence is compared, so a changed, missing or extra progress line fails here.
    EXPECT_EQ(r.Lines, QStringList({"3 bugreports found", "bugreport.txt", "bugreport_20261219-101500.txt",
                                    "bugreport_x.txt", "Creating archive...", "Archive created", "Sending...",
                                    "Complete. Click OK to close the window.", "Thank you!"}));
    EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join('\n').toStdString();
    // The fields are the path, form field name, file name, part type and number of parts, in the
    // order the script writes them.
    EXPECT_EQ(vctest::readFile(Out + QStringLiteral("/request")),
              QByteArray("/upload bugreport_zip bugreports.zip application/octet-stream 1"));
    // The archive as unzip lists it: the three reports, deflated, under their own names.
    QByteArray listing;
    ASSERT_EQ(vctest::runProgram(QStringLiteral("unzip"), {QStringLiteral("-Z1"), Out + QStringLiteral("/got.zip")},
                                 &listing),
              0);
    // -Z1 prints one entry name per line and nothing else, so an entry stored with its folder path
    // would not match Reports.
    EXPECT_EQ(Sorted(QString::fromUtf8(listing).split(QLatin1Char('\n'), Qt::SkipEmptyParts)), Reports);
    QByteArray content;
    ASSERT_EQ(vctest::runProgram(QStringLiteral("unzip"),
                                 {QStringLiteral("-p"), Out + QStringLiteral("/got.zip"), QStringLiteral("bugreport_x.txt")},
                                 &content),
              0);
    EXPECT_EQ(content, QByteArray("crash in bugreport_x.txt\n"));
    // The sender's own archive is still on disk after a successful run, with the same bytes the
    // receiver got.
    EXPECT_EQ(vctest::readFile(GetBugReportArchiveFileName(Data)), vctest::readFile(Out + QStringLiteral("/got.zip")));
    EXPECT_TRUE(Left().isEmpty());
    EXPECT_TRUE(QFile::exists(Data + QStringLiteral("/sub/bugreport_old.txt")));
    EXPECT_TRUE(QFile::exists(Data + QStringLiteral("/notes.txt")));
}

TEST_F(BugReports, FailuresKeepTheReports)
{
    struct TCase
    {
        const char *Name;
        int Status;      // of the receiver; 0: none runs
        bool Trusted;    // the test's certificate is trusted
        const char *URL; // nullptr: the receiver's
        const char *LastLine;
    };
    const TCase cases[] = {
        {"HTTP 500", 500, true, nullptr, "Error: "},
        {"untrusted certificate", 200, false, nullptr, "Error: "},
        {"plain http", 0, true, "http://127.0.0.1:9/upload", "Error: The bug-report service must be an https:// address"},
        {"no service set", 0, true, "", "No bug-report service is set."},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The HTTP 500 case leaves this file behind; without the removal the next case would seem
        // to have reached the receiver.
        QFile::remove(Out + QStringLiteral("/request"));
        // Only a null URL starts a receiver. The empty string of the last case is not null, so it
        // goes to the sender as an empty address.
        const QString url = c.URL ? QString::fromLatin1(c.URL) : Serve(c.Status);
        const TRun r = Send(url, c.Trusted ? Cert : QString());
        // Fatal, because back() on an empty list is undefined.
        ASSERT_FALSE(r.Lines.isEmpty());
        EXPECT_TRUE(r.Lines.back().startsWith(QLatin1String(c.LastLine))) << r.Lines.back().toStdString();
        EXPECT_FALSE(r.Lines.contains(QStringLiteral("Thank you!")));
        // The expected last line picks the branch: one starting with "Error" goes with exactly one
        // OnError call, while "No bug-report service is set." ends the run without any.
        if (QLatin1String(c.LastLine).startsWith(QLatin1String("Error"))) {
            ASSERT_EQ(r.Errors.size(), 1);
            EXPECT_TRUE(r.Errors[0].startsWith(QStringLiteral("Unable to send bug reports: "))) << r.Errors[0].toStdString();
        } else {
            EXPECT_TRUE(r.Errors.isEmpty());
        }
        EXPECT_EQ(Left(), Reports);
        // With status 500 the script has stored the request before it answers, so the file exists.
        // In the other cases no request may get through: the certificate is refused during the
        // handshake, or no receiver runs.
        if (c.Status != 500) {
            EXPECT_FALSE(QFile::exists(Out + QStringLiteral("/request")));
        }
        // QProcess doesn't start a second program while one is running, so the receiver has to be
        // gone before the next case calls Serve.
        if (Receiver.state() != QProcess::NotRunning) {
            Receiver.kill();
            Receiver.waitForFinished(20000);
        }
    }
}

TEST_F(BugReports, AStopWhileTheArchiveIsMadeSendsNothing)
{
    const QString url = Serve(200);
    // The stop is requested from the callback for this line. The checks below then allow no later
    // line, such as "Archive created", and no error: a stop is not a failure.
    const TRun r = Send(url, Cert, [](TBugreportSender &T, const QString &S) {
        if (S == QLatin1String("Creating archive..."))
            T.Terminate(); // the window closes
    });
    EXPECT_EQ(r.Lines.back(), QStringLiteral("Creating archive..."));
    EXPECT_TRUE(r.Errors.isEmpty());
    EXPECT_EQ(Left(), Reports);
    EXPECT_FALSE(QFile::exists(Out + QStringLiteral("/request")));
}

TEST_F(BugReports, NoReportsNothingToDo)
{
    for (const QString &n : Reports)
        QFile::remove(Data + QLatin1Char('/') + n);
    // No receiver runs here. With no reports the run has to end before an address is needed, so a
    // connection attempt would show up as extra lines or an error.
    const TRun r = Send(QStringLiteral("https://127.0.0.1:9/"), QString());
    EXPECT_EQ(r.Lines, QStringList({"0 bugreports found", "No bugreports found."}));
    EXPECT_TRUE(r.Errors.isEmpty());
    EXPECT_FALSE(QFile::exists(GetBugReportArchiveFileName(Data)));
}

TEST_F(BugReports, AnArchiveStoppedHalfWayHoldsWhatWasAdded)
{
    QStringList files;
    for (const QString &n : Reports)
        files << Data + QLatin1Char('/') + n;
    // The folder t does not exist yet, so the call has to create it for unzip to find the archive.
    const QString archive = Dir.filePath(QStringLiteral("t/part.zip"));
    int asked = 0;
    // The first question gives 1 > 1, false, and bugreport.txt is added; the second gives 2 > 1,
    // true, and the rest is left out. The zero exit code of unzip shows that the shortened archive
    // is still properly closed.
    CreateBugReportArchive(files, archive, [&asked] { return ++asked > 1; });
    QByteArray listing;
    ASSERT_EQ(vctest::runProgram(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive}, &listing), 0);
    EXPECT_EQ(listing.trimmed(), QByteArray("bugreport.txt"));
    // A report that cannot be read fails the archive.
    EXPECT_THROW(CreateBugReportArchive({Data + QStringLiteral("/bugreport_gone.txt")}, archive, {}), Exception);
}
