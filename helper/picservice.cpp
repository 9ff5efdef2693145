#include "helper/picservice.h"

#include "helper/tagservice.h"

#include "core/picturescale.h"
#include "data/tags_helperlink.h"
#include "platform/winapi/ipc_common.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPainter>
#include <QPointer>

#include <cstdio>

namespace {

constexpr QRgb BandGrey = 0xFF787878;
// A cover is shown in a panel: a wanted size beyond this is not a picture request.
constexpr int MaxDestSide = 4096;
// A requester that does not take its answer is not waited for without end.
constexpr int AnswerTimeoutMs = 10000;

} // namespace

QRect PictureRect(int ASrcWidth, int ASrcHeight, int ADestWidth, int ADestHeight)
{
    if (ASrcWidth == ASrcHeight)
        return QRect(0, 0, ADestWidth, ADestHeight);
    if (ASrcWidth > ASrcHeight) {
        const int h = int(double(int64_t(ASrcHeight) * ADestWidth) / ASrcWidth);
        const int top = int(ADestHeight / 2.0 - h / 2.0);
        return QRect(0, top, ADestWidth, h);
    }
    const int w = int(double(int64_t(ASrcWidth) * ADestHeight) / ASrcHeight);
    const int left = int(ADestWidth / 2.0 - w / 2.0);
    return QRect(left, 0, w, ADestHeight);
}

QImage ScalePicture(const QByteArray &AEncoded, int ADestWidth, int ADestHeight)
{
    QImage dest(ADestWidth, ADestHeight, QImage::Format_RGB32);
    // A picture that does not decode is answered band grey rather than with stray pixels.
    dest.fill(BandGrey);
    QImage src;
    if (!src.loadFromData(AEncoded) || src.isNull())
        return dest;
    QPainter p(&dest);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(PictureRect(src.width(), src.height(), ADestWidth, ADestHeight), src, src.rect());
    p.end();
    return dest;
}

// --- TScaleImageThread -------------------------------------------------------------------------

TScaleImageThread::TScaleImageThread(TResizeFrm *AForm, QByteArray ASrc, int ADestWidth, int ADestHeight,
                                     int32_t AId)
    : TSuThread(true), FForm(AForm), FSrc(std::move(ASrc)), FDestWidth(ADestWidth), FDestHeight(ADestHeight),
      FId(AId)
{
    SetFreeOnTerminate(true);
}

void TScaleImageThread::Execute()
{
    const QImage image = ScalePicture(FSrc, FDestWidth, FDestHeight);
    FSrc.clear();
    if (Terminated())
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return; // the helper is ending
    QPointer<QObject> form(FForm);
    const int32_t id = FId;
    QMetaObject::invokeMethod(
        app,
        [form, id, image] {
            if (form)
                static_cast<TResizeFrm *>(form.data())->SendAnswer(id, image);
        },
        Qt::QueuedConnection);
}

// --- TResizeFrm --------------------------------------------------------------------------------

TResizeFrm::TResizeFrm() = default;

TResizeFrm::~TResizeFrm()
{
    DeallocateHWnd(WorkerWnd);
}

bool TResizeFrm::InitResize(const QString &AMainWnd)
{
    AllowHelperMessages();
    WorkerWnd = AllocateHWnd([this](HWND w, UINT m, WPARAM wp, LPARAM lp) { return WorkerWndProc(w, m, wp, lp); },
                             QStringLiteral("TPUtilWindow"));
    if (!WorkerWnd) {
        std::fprintf(stderr, "vellacast_helper: %s\n", qPrintable(LastIPCError()));
        return false;
    }
    MainWnd = WatchRequester(AMainWnd);
    if (!MainWnd)
        return false;
    PostMessage(MainWnd, WM_HELPER_ANNOUNCE, WorkerWnd, 0);
    return true;
}

LRESULT TResizeFrm::WorkerWndProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam)
{
    try {
        if (AMsg == WM_COPYDATA) {
            OnCopyData(*reinterpret_cast<const COPYDATASTRUCT *>(intptr_t(ALParam)));
            return 0;
        }
        if (AMsg == WM_HELPER_PING)
            return 1;
        if (AMsg == WM_HELPER_ANNOUNCE_AGAIN) {
            PostMessage(MainWnd, WM_HELPER_ANNOUNCE, WorkerWnd, 0);
            return 0;
        }
    } catch (const std::exception &E) {
        // The requester sees the helper gone and starts a new one.
        std::fprintf(stderr, "vellacast_helper: %s\n", E.what());
        QCoreApplication::quit();
        return 0;
    }
    return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
}

bool TResizeFrm::OnCopyData(const COPYDATASTRUCT &AData)
{
    const std::optional<vc::TPictureScaleRequest> req = vc::DecodePictureScaleRequest(AData.lpData, qsizetype(AData.cbData));
    if (!req) {
        std::fprintf(stderr, "vellacast_helper: ignored a picture request of %u bytes\n", unsigned(AData.cbData));
        return false;
    }
    const int32_t id = int32_t(req->Id);
    const int32_t w = req->Width;
    const int32_t h = req->Height;
    if (w <= 0 || h <= 0 || w > MaxDestSide || h > MaxDestSide) {
        std::fprintf(stderr, "vellacast_helper: picture request %d for %d x %d refused\n", id, w, h);
        return false;
    }
    auto *t = new TScaleImageThread(this, req->Picture, w, h, id);
    t->Start();
    return true;
}

void TResizeFrm::SendAnswer(int32_t AId, const QImage &AImage)
{
    QByteArray bmp;
    QBuffer buf(&bmp);
    buf.open(QIODevice::WriteOnly);
    if (!AImage.save(&buf, "BMP")) {
        std::fprintf(stderr, "vellacast_helper: picture %d could not be written\n", AId);
        return;
    }
    COPYDATASTRUCT cds;
    cds.dwData = ULONG_PTR(int64_t(AId));
    cds.cbData = DWORD(bmp.size());
    cds.lpData = bmp.constData();
    LRESULT r = 0;
    SendMessageTimeout(MainWnd, WM_COPYDATA, WorkerWnd, LPARAM(intptr_t(&cds)), SMTO_BLOCK, AnswerTimeoutMs, &r);
}
