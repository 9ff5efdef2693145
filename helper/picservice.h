#pragma once
// The helper's picture service ("--picresize <window>"): scales cover pictures for the
// player's file-information panel. Each request is decoded and scaled on its own worker;
// the answer, a whole BMP file of exactly the wanted size tagged with the request's
// number, is sent from the main thread. Ends when the requester's process ends.
//
// Request (WM_COPYDATA to the worker window): request number (int32 LE), wanted width,
// wanted height, 4 reserved bytes, then the picture file's bytes. Answer (WM_COPYDATA to the
// requester, wParam = our worker window): dwData = the request number, the bytes a BMP file.
#include "core/suthread.h"
#include "platform/winapi/ipc_window.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>

// Where the picture goes in a W x H target: the whole target for a square picture, else the
// full width (landscape) or height (portrait) with the aspect kept, centred; the rest is
// band grey.
QRect PictureRect(int ASrcWidth, int ASrcHeight, int ADestWidth, int ADestHeight);
// The scaled W x H picture for the encoded bytes; all band grey when they do not decode.
QImage ScalePicture(const QByteArray &AEncoded, int ADestWidth, int ADestHeight);

class TResizeFrm : public QObject
{
public:
    TResizeFrm();
    ~TResizeFrm() override;

    // Starts the service for the requester window given as decimal text. False when there is
    // nothing to serve (no or a bad window number, or its process is gone): the program ends.
    bool InitResize(const QString &AMainWnd);

    HWND MainWnd = 0;
    HWND WorkerWnd = 0;

    // One request, taken on the main thread; false when it is malformed (not answered).
    bool OnCopyData(const COPYDATASTRUCT &AData);
    // Sends the finished picture to the requester (main thread).
    void SendAnswer(int32_t AId, const QImage &AImage);

private:
    LRESULT WorkerWndProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam);
};

class TScaleImageThread : public TSuThread
{
public:
    TScaleImageThread(TResizeFrm *AForm, QByteArray ASrc, int ADestWidth, int ADestHeight, int32_t AId);

protected:
    void Execute() override;

private:
    TResizeFrm *FForm;
    QByteArray FSrc;
    int FDestWidth;
    int FDestHeight;
    int32_t FId;
};
