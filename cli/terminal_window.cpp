// The terminal's view of a processing run: its end texts, warnings and progress line.
#include "cli/terminal_window.h"

#include "cli/interrupt.h"
#include "core/errors.h"

#include <algorithm>
#include <sstream>
#include <string_view>

namespace sorrelby {

namespace {
// Turns a run's callbacks into terminal output: end texts go to one stream, warnings, failures and
// the progress line to the other. showTimeLeft and setTimeLeft store their value and call draw,
// which rewrites a single line in place. Whole lines of text call clearLine first, so that they do
// not land behind the bar. The counts come from the attached run, so attach has to come before any
// drawing; until then draw returns at once.
constexpr int barWidth = 24;
constexpr auto drawInterval = std::chrono::milliseconds(100);
/// Every line written on stderr starts with the program's name, as GNU programs do.
constexpr const char* prefix = "sorrelby-cli: ";
} // namespace

TerminalWindow::TerminalWindow(TerminalSettings settings, std::ostream& out, std::ostream& err)
    : m_settings(settings)
    , m_out(out)
    , m_err(err)
{
}

void TerminalWindow::showTimeLeft(bool visible)
{
    m_timeLeftShown = visible;
    // Hiding drops the old text, so that the next showing does not begin with a stale time.
    if (!visible)
        m_timeLeft.clear();
    draw(false);
}

void TerminalWindow::setTimeLeft(const std::string& text)
{
    m_timeLeft = text;
    draw(false);
}

void TerminalWindow::repaint() { draw(false); }

void TerminalWindow::showProgress(bool visible)
{
    m_progressShown = visible;
    if (visible)
        draw(true);
    else
        clearLine();
}

void TerminalWindow::processEvents()
{
    // The stop is requested again on each call after Ctrl-C, but the notice goes out once, because
    // m_stopAnnounced stays set.
    if (InterruptHandler::requested() && m_run) {
        m_run->requestStop();
        if (!m_stopAnnounced) {
            m_stopAnnounced = true;
            const std::string signal = InterruptHandler::stopName();
            error("Stopping after the field in progress (" + signal + " again quits at once).");
        }
    }
    draw(false);
}

void TerminalWindow::beep()
{
    // The bell is a control character: only on a terminal, and only when asked for.
    if (m_settings.beep && m_settings.progressLine)
        m_err << '\a' << std::flush;
}

void TerminalWindow::messageBox(const std::string& text, const std::string& details)
{
    clearLine();
    bool warning = text == noWeatherFilesMessage || text == noCoopFilesMessage;
    if (text == noWeatherFilesMessage)
        m_noWeatherFiles = true;
    if (warning)
        m_err << prefix << text << '\n';
    else
        m_out << text << '\n';
    // Flushed before the details, so that the text comes first where both streams reach one
    // terminal.
    m_out.flush();
    std::size_t start = 0;
    // Gives each line of details its own prefix. A final line end adds no empty line: it leaves
    // start at the size, which ends the loop.
    while (start < details.size()) {
        std::size_t end = details.find('\n', start);
        if (end == std::string::npos)
            end = details.size();
        m_err << prefix << std::string_view(details).substr(start, end - start) << '\n';
        start = end + 1;
    }
    m_err.flush();
}

void TerminalWindow::endMessage(const std::string& text, const RunSummary& summary)
{
    // Goes through messageBox for its clearLine and for the m_noWeatherFiles mark.
    messageBox(text, "");
    // The fields one by one rather than their joined text, so that a name's own line ends and
    // escape sequences are shown, not acted on.
    for (const auto* fields : { &summary.failures, &summary.noStation, &summary.noRainGauge })
        for (const auto& field : *fields)
            m_err << prefix << shownText(field.fieldName) << ": " << shownText(field.reason) << '\n';
    for (const auto& warning : summary.warnings)
        m_err << prefix << shownText(warning.fieldName) << ": warning: " << shownText(warning.text) << '\n';
    for (const auto& station : summary.stationsLeftOut)
        m_err << prefix << shownText(stationLeftOutDetail(station)) << '\n';
    for (const auto& line : summaryLines(summary, { InterruptHandler::stopName(), "above" }))
        m_err << prefix << line << '\n';
    m_err.flush();
}

void TerminalWindow::fieldProcessed(int done, const std::string& fieldName, const FieldFailure* failure)
{
    if (!m_settings.verbose)
        return;
    clearLine();
    int ticked = m_run ? m_run->checkedCount() : 0;
    m_err << prefix << done;
    // A list run shows "3/12 NAME", any other run just "3 NAME".
    if (m_settings.list)
        m_err << '/' << ticked;
    m_err << ' ' << shownText(fieldName);
    if (failure)
        m_err << ": failed: " << shownText(failure->reason);
    m_err << '\n' << std::flush;
    draw(true);
}

void TerminalWindow::fieldReported(const FieldOutcome& outcome)
{
    if (m_report)
        m_report->add(outcome);
}

void TerminalWindow::error(const std::string& text)
{
    clearLine();
    m_err << prefix << text << '\n' << std::flush;
    draw(true);
}

void TerminalWindow::draw(bool force)
{
    if (!m_settings.progressLine || !m_progressShown || !m_run)
        return;
    auto now = std::chrono::steady_clock::now();
    // An unforced draw waits out drawInterval only while the line is on screen; after clearLine
    // the next draw paints at once.
    if (!force && m_lineOnScreen && now - m_lastDraw < drawInterval)
        return;
    m_lastDraw = now;

    int done = m_run->processedCount();
    int ticked = m_run->checkedCount();
    // With 5 of 12 done, 5 * 24 / 12 fills 10 places. The clamp keeps barWidth - filled from going
    // negative, which std::string would take as a huge length.
    int filled = ticked > 0 ? std::clamp(done * barWidth / ticked, 0, barWidth) : 0;
    std::ostringstream line;
    line << "\r[" << std::string(filled, '#') << std::string(barWidth - filled, '-') << "] " << done << '/'
         << ticked;
    if (m_timeLeftShown)
        line << "  Time left (mm:ss): " << m_timeLeft;
    if (m_abortShown && m_settings.list)
        line << "  (Ctrl-C stops)";
    // Erases what a longer earlier line left to the right.
    line << "\x1b[K";
    m_err << line.str() << std::flush;
    m_lineOnScreen = true;
}

void TerminalWindow::clearLine()
{
    // Only draw sets m_lineOnScreen, past its progressLine check, so nothing is written here when
    // stderr is no terminal.
    if (!m_lineOnScreen)
        return;
    m_err << "\r\x1b[K" << std::flush;
    m_lineOnScreen = false;
}

} // namespace sorrelby
