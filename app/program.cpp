#include "app/program.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <exception>

#include "app/command_line.h"
#include "app/kv517u1.h"
#include "app/list_sensors.h"
#include "app/settings_location.h"
#include "app/toolkit.h"

namespace kv517::app {

namespace {

// The window system decides the frame; where it tells us its size, make
// the outer size the designed 322 x 346.
void fitOuterSize(QWidget& window) {
    const QRect frame = window.frameGeometry();
    const int dw = frame.width() - window.width();
    const int dh = frame.height() - window.height();
    if (dw > 0 || dh > 0) window.resize(322 - dw, 346 - dh);
}

}  // namespace

void startMainWindow(TKV517f1& window) {
    try {
        window.FormCreate(&window);
    } catch (const std::exception& e) {
        // The sequence has ended here: the loop may tick behind the box.
        window.markStartupEnded();
        Toolkit::showError(QString::fromLocal8Bit(e.what()));
        return;
    } catch (...) {
        window.markStartupEnded();
        Toolkit::showError(Toolkit::kUnexpectedError);
        return;
    }
    window.markStartupEnded();
}

int runProgram(int argc, char** argv) {
    const CommandLine line = parseCommandLine(argc, argv);
    switch (line.command) {
        case Command::Help:
            std::fputs(usageText().c_str(), stdout);
            return 0;
        case Command::Version:
            std::printf("%s\n", versionText().c_str());
            return 0;
        case Command::UsageError:
            std::fprintf(stderr, "kv517: %s (try kv517 --help)\n", line.error.c_str());
            return kExitUsage;
        case Command::ListSensors:
            // Before any toolkit object: the listing needs no display.
            return listSensors(settingsFilePath(line.settingsFile, executableFolder()), stdout,
                               stderr);
        case Command::Window:
            break;
    }

    QApplication app(argc, argv);
    Toolkit::setApplicationTitle(
        Toolkit::titleFromProgramPath(QCoreApplication::applicationFilePath()));

    TKV517f1 window;
    window.useSettingsFile(line.settingsFile);
    startMainWindow(window);
    // Invalid settings: the program ends as its message loop would start.
    if (Toolkit::endRequested()) return 0;

    QObject::connect(&app, &QGuiApplication::lastWindowClosed, [] { Toolkit::requestEnd(); });
    window.show();
    QTimer::singleShot(0, &window, [&window] { fitOuterSize(window); });
    return app.exec();
}

}  // namespace kv517::app
