#include "app/program.h"

#include <QApplication>
#include <QTimer>
#include <exception>

#include "app/kv517u1.h"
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

void StartMainWindow(TKV517f1& window) {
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

int RunProgram(int argc, char** argv) {
    QApplication app(argc, argv);
    Toolkit::setApplicationTitle(
        Toolkit::titleFromProgramPath(QCoreApplication::applicationFilePath()));

    TKV517f1 window;
    StartMainWindow(window);
    // Invalid settings: the program ends as its message loop would start.
    if (Toolkit::endRequested()) return 0;

    QObject::connect(&app, &QGuiApplication::lastWindowClosed, [] { Toolkit::requestEnd(); });
    window.show();
    QTimer::singleShot(0, &window, [&window] { fitOuterSize(window); });
    return app.exec();
}

}  // namespace kv517::app
