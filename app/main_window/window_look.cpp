// The main window's look: fonts, text colours readable on any theme, glyphs.
#include "app/main_window/window_look.h"

#include "app/main_window/fonts.h"
#include "ui_Unit1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace sorrelby {

namespace {

// Styles existing widgets in place: a widget's palette is copied, changed and set again, and fonts
// are set group by group. A text colour goes through setTextColour, which measures it against the
// application palette's background and lightens it on a dark theme before storing it.
// applyTextColours sends the blue and the red below along that path. The shade is worked out once
// per call, so a later change of theme needs another call.
const QColor blue(0, 0, 255);
const QColor red(255, 0, 0);

/// WCAG relative luminance of a colour.
double luminance(const QColor& colour)
{
    // Undoes the sRGB curve, which is linear near black. A full channel gives 1, so pure blue has
    // luminance 0.0722 and pure red 0.2126.
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
        + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. The 0.05
    // keeps black from dividing by zero; the ratio runs from 1 to 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/// The colour itself on a light background; on a dark one the colour lightened toward white until it
/// reaches 4.5:1 against it.
QColor readableOn(const QColor& colour, const QColor& background)
{
    QColor result = colour;
    if (luminance(background) >= 0.18) // lighter than mid grey: the window's own colours
        return result;
    // Each step blends from the original colour, not from the last result, so the steps are even
    // and step 20 is white at the latest. Pure blue on black starts near 2.4:1 and stops at step
    // 8, t = 0.4, as (102, 102, 255) near 4.9:1.
    for (int step = 1; step <= 20 && contrast(result, background) < 4.5; ++step) {
        const double t = step / 20.0;
        result = QColor::fromRgbF(float(colour.redF() + (1 - colour.redF()) * t),
            float(colour.greenF() + (1 - colour.greenF()) * t),
            float(colour.blueF() + (1 - colour.blueF()) * t));
    }
    return result;
}

} // namespace

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    const bool button = qobject_cast<QAbstractButton*>(widget) != nullptr;
    const QColor background = QApplication::palette().color(button ? QPalette::Button : QPalette::Window);
    const QColor shown = readableOn(colour, background);
    // Labels, buttons and edit boxes take their text from different roles, so all three are set.
    // Disabled is left out to keep the theme's grey.
    for (auto group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::WindowText, shown);
        palette.setColor(group, QPalette::ButtonText, shown);
        palette.setColor(group, QPalette::Text, shown);
    }
    widget->setPalette(palette);
}

void setBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    // Disabled is included here, unlike in setTextColour, so the background stays when the box is
    // disabled.
    for (auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        palette.setColor(group, QPalette::Base, colour);
    widget->setPalette(palette);
}

QIcon checkGlyph(bool check)
{
    QPixmap pixmap(16, 16);
    // A new pixmap's contents are undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (check) {
        painter.setPen(QPen(QColor(0, 128, 0), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({ QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4) }));
    } else {
        painter.setPen(QPen(QColor(160, 0, 0), 2.2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(4, 4), QPointF(12, 12));
        painter.drawLine(QPointF(12, 4), QPointF(4, 12));
    }
    return QIcon(pixmap);
}

void applyDesignFonts(Ui::TForm1& ui)
{
    const int large = 13, normal = 12, small = 11;
    for (QWidget* w : std::initializer_list<QWidget*> { ui.Label1, ui.Label3, ui.Label4, ui.Label5, ui.Label7,
             ui.Label15, ui.Label16, ui.Label8, ui.Label2, ui.Label9, ui.Label12, ui.Label13, ui.Label14,
             ui.RadioButton1, ui.RadioButton2, ui.BitBtn4, ui.BitBtn6, ui.BitBtn7, ui.BitBtn8, ui.BitBtn1 })
        w->setFont(calibriFont(large));
    for (QWidget* w :
        std::initializer_list<QWidget*> { ui.Edit1, ui.Edit2, ui.Edit4, ui.Edit5, ui.Edit6, ui.Edit7,
            ui.Edit8, ui.CheckListBox1, ui.Label17, ui.Label6, ui.Label18, ui.Label11, ui.Label10 })
        w->setFont(calibriFont(normal));
    // Small enough for "n of N" to fit inside the bar's 11 pixels.
    ui.ProgressBar1->setFont(calibriFont(9));
    for (QWidget* w : std::initializer_list<QWidget*> { ui.BitBtn2, ui.BitBtn3, ui.Edit3 })
        w->setFont(calibriFont(small));
    // Label1 is also in the first group, so this must come after that loop or the plain font would
    // replace it.
    ui.Label1->setFont(calibriFont(large, true));
    ui.CheckBox1->setFont(calibriFont(normal, false, true));
    ui.BitBtn5->setFont(calibriFont(small, true));
    ui.CheckBox2->setFont(tahomaFont(11));
}

void applyTextColours(Ui::TForm1& ui, QLabel* fieldLabel)
{
    for (QWidget* w : std::initializer_list<QWidget*> {
             ui.Label3, ui.Label7, ui.Label8, ui.Label9, ui.Label12, ui.Label13, ui.Label14, ui.BitBtn1 })
        setTextColour(w, blue);
    for (QWidget* w : std::initializer_list<QWidget*> { ui.BitBtn5, ui.Label11, ui.Label10 })
        setTextColour(w, red);
    if (fieldLabel)
        setTextColour(fieldLabel, red);
}

} // namespace sorrelby
