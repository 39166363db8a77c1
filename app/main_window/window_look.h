// The main window's look: its fonts and text colours as designed, kept readable on dark themes.
#pragma once

#include <QColor>
#include <QIcon>

class QLabel;
class QWidget;

namespace Ui {
class TForm1;
}

namespace sorrelby {

/// Text colour of a control while it is enabled; disabled, it greys as usual. Kept readable on the
/// control's own background.
void setTextColour(QWidget* widget, const QColor& colour);

/// Background of an edit box, enabled or not.
void setBackground(QWidget* widget, const QColor& colour);

/// Drawn glyphs of "Check all" (true) and "Uncheck all".
QIcon checkGlyph(bool check);

/// The fonts of the window's controls, in the sizes of the design.
void applyDesignFonts(Ui::TForm1& ui);

/// The captions in blue, the run's labels and Abort in red; fieldLabel (the field in progress) may
/// be null.
void applyTextColours(Ui::TForm1& ui, QLabel* fieldLabel);

} // namespace sorrelby
