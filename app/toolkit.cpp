#include "app/toolkit.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <exception>
#include <utility>

namespace kv517::app {

namespace {

struct State {
    QString title = QStringLiteral("Kv517");
    QString programFolder;
    bool endRequested = false;
    Toolkit::BoxHandler boxHandler;
    std::function<QDateTime()> clock;
    std::optional<QLocale> locale;
};

State& state() {
    static State s;
    return s;
}

void showBox(BoxKind kind, const QString& text) {
    State& s = state();
    // After an end request a box closes at once; checking first keeps it
    // from flashing up on the screen.
    const bool waits = !s.endRequested;
    if (s.boxHandler) {
        s.boxHandler(BoxShown{kind, text, waits});
        return;
    }
    if (!waits) return;
    QMessageBox box(kind == BoxKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon, s.title,
                    text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

}  // namespace

QString Toolkit::titleFromProgramPath(const QString& path) {
    QString name = QFileInfo(path).completeBaseName();
    if (name.isEmpty()) name = QFileInfo(path).fileName();
    if (name.isEmpty()) return name;
    return name.left(1) + name.mid(1).toLower();
}

void Toolkit::setApplicationTitle(const QString& title) { state().title = title; }
QString Toolkit::applicationTitle() { return state().title; }

QString Toolkit::programFolder() {
    if (!state().programFolder.isEmpty()) return state().programFolder;
    return QCoreApplication::applicationDirPath();
}

void Toolkit::showMessage(const QString& text) { showBox(BoxKind::Message, text); }

void Toolkit::showError(const QString& errorText) {
    showBox(BoxKind::Error, errorText + QLatin1Char('.'));
}

void Toolkit::dispatch(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        showError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showError(kUnexpectedError);
    }
}

void Toolkit::requestEnd() {
    state().endRequested = true;
    // exit() rather than quit(): quit() goes through close events that may
    // refuse it. An exit asked for before exec() starts is lost, so the
    // flag stays the record and the queued call covers a loop about to run.
    if (QCoreApplication::instance()) {
        QCoreApplication::exit(0);
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            if (state().endRequested) QCoreApplication::exit(0);
        });
    }
}

bool Toolkit::endRequested() { return state().endRequested; }

void Toolkit::processMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

QDateTime Toolkit::now() {
    if (state().clock) return state().clock();
    return QDateTime::currentDateTime();
}

QLocale Toolkit::locale() {
    if (state().locale) return *state().locale;
    return QLocale::system();
}

QString Toolkit::decimalSeparator() { return locale().decimalPoint(); }

Toolkit::BoxHandler& boxHandlerSeam() { return state().boxHandler; }
std::function<QDateTime()>& clockSeam() { return state().clock; }
std::optional<QLocale>& localeSeam() { return state().locale; }
QString& programFolderSeam() { return state().programFolder; }
bool& endRequestSeam() { return state().endRequested; }

}  // namespace kv517::app
