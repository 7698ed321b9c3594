#pragma once
// The launcher's colours, fonts and units, shared by its own windows.
#include <QColor>
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QRect>

#include <initializer_list>

class QLabel;

namespace ost::look {

// The four colours of the launcher's colour scheme as start-up set them.
QColor TitleText();
QColor TitleBack();
QColor BodyText();
QColor BodyBack();
// The hint toggle of the message box stands out black on yellow.
inline QColor HintText() { return QColor(0, 0, 0); }
inline QColor HintBack() { return QColor(255, 255, 0); }

// The windows were laid out in twips; the launcher's screens have 15 twips per pixel.
// Every twip position goes through these two.
inline constexpr int kTwipsPerPixel = 15;
constexpr int TwipsToPixels(int twips) { return twips / kTwipsPerPixel; }
QRect TwipRect(int x, int y, int width, int height);

// Colours of the option windows' states.
QColor WarningText();                                       // yellow: read-only and locked states
QColor WarningBack();                                       // black
inline QColor Locked() { return QColor(0, 0, 0); }          // a locked or unavailable button
inline QColor BoostOff() { return QColor(90, 74, 57); }     // "Zuvuvu Devad: OFF"
inline QColor GammaBack() { return QColor(48, 32, 16); }    // the gamma value
inline QColor ActionBack() { return QColor(176, 24, 16); }  // the buttons that start something
inline QColor ActionText() { return QColor(255, 255, 255); }

// Arial 9.75 pt, the font of every launcher window.
QFont BodyFont();
QFont TitleFont();
QFont WaitFont();  // the wait box's text: bold 13.5 pt

// Makes the window pictures (":/launcher/...") available; every window calls it.
void LoadWindowPictures();

// A picture from a picture file's bytes. BMP and PNG, which the toolkit reads itself, are
// named from the file's first bytes, so that no image plugin is loaded just to probe the
// bytes; any other picture is recognised from its contents as before. Null when unreadable.
QImage PictureFromBytes(const QByteArray& bytes);
// One of the window pictures, ":/launcher/" + name (PNG files), read the same way.
// A picture decoded ahead by PrepareWindowImages is taken as it is; one still being
// decoded is decoded again here rather than waited for.
QImage WindowImage(const QString& name);
QPixmap WindowPicture(const QString& name);

// The application's names and window icon, set once the application object exists.
void SetUpApplication();
// Decodes these window pictures (on any thread) for later WindowImage calls; at most once
// per run.
void PrepareWindowImages(std::initializer_list<const char*> names);
inline constexpr std::initializer_list<const char*> kMainWindowPictures = {"title_main.png", "marker.png"};

// Gives a label its own text and background colours.
void PaintLabel(QLabel* label, const QColor& text, const QColor& back);

}  // namespace ost::look
