#pragma once
// The name maker: builds a player name from the 256 glyphs of the game's console font by
// clicking them (or typing), and draws a name as a picture in that font.
#include "launcher/ui/borderless_window.h"

#include <QImage>
#include <QString>

#include <string>
#include <vector>

class QLineEdit;

namespace ost {

class FlatButton;

inline constexpr int kGlyphSize = 20;

// The glyph of code (0..255), 20 x 20 pixels, 24 bits per pixel.
QImage GlyphImage(int code);

// True for the characters a name may hold: a name goes into a console command between
// double quotes, so a double quote, CR, LF and NUL never may.
bool IsNameCharacter(unsigned char code);

// name (single-byte codes) with NULs removed and trimmed, drawn glyph by glyph from the
// left; a null image for an empty name.
QImage NameMakerImageMake(const std::string& name);

class frmNameMaker : public BorderlessDialog {
    Q_OBJECT
public:
    frmNameMaker(int maxLength, const std::string& defaultText, QWidget* owner);

    // The chosen name: the text box's text after "Accept Changes", otherwise the default
    // text with NULs removed and trimmed.
    std::string result() const { return result_; }
    QLineEdit* nameBox() const { return name_; }
    // Clicks on grid cell k (1..256) type the code k - 1.
    void clickGlyph(int cell);

    void setVisible(bool visible) override;

private:
    void updatePreview();
    void accept() override;

    int maxLength_;
    std::string result_;
    QLineEdit* name_ = nullptr;
    std::vector<QWidget*> preview_;
};

// Shows the name maker modally over owner and returns the chosen name.
std::string QuakeNameMakerForm(QWidget* owner, int maxLength, const std::string& defaultText);

}  // namespace ost
