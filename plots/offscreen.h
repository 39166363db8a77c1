// A QGuiApplication on the offscreen platform, for drawing text in a program without one.
#pragma once

#include <QGuiApplication>

#include <optional>

namespace sorrelby {

/// Text needs a font database, which comes with a QGuiApplication: makes one on the offscreen
/// platform (no display needed) for its lifetime when the program has none.
class OffscreenGui {
public:
    OffscreenGui()
    {
        static int argc = 1;
        static char name[] = "sorrelby";
        static char* argv[] = { name, nullptr };
        if (QCoreApplication::instance())
            return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Quiet about what the offscreen platform lacks (a runtime folder, a display).
        QtMessageHandler previous
            = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        m_app.emplace(argc, argv);
        qInstallMessageHandler(previous);
    }
    OffscreenGui(const OffscreenGui&) = delete;
    OffscreenGui& operator=(const OffscreenGui&) = delete;

private:
    std::optional<QGuiApplication> m_app;
};

} // namespace sorrelby
