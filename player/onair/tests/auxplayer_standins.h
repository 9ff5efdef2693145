#pragma once
// What an AUX player page looks like to the main window (it knows it by class names): a list
// inside a playlist frame marked as an AUX player's, inside the player frame.
#include <QWidget>

class TPlaylistFr : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};

class TAuxPlayerFr : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};
