// The logging loop: time stamp, history ring and the report file.

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <optional>

#include "app/kv517u1.h"
#include "app/memo_lines.h"
#include "app/toolkit.h"
#include "report/history.h"
#include "report/report_file.h"
#include "report/time_stamp.h"

namespace kv517::app {

namespace {

std::string timeStampNow() {
    const QDateTime now = Toolkit::now();
    const QDate d = now.date();
    const QTime t = now.time();
    const report::ClockReading reading{d.year(), d.month(),  d.day(),
                                       t.hour(), t.minute(), t.second()};
    const QLocale locale = Toolkit::locale();
    const report::TimeStyle style =
        report::timeStyleFromFormat(locale.timeFormat(QLocale::LongFormat).toStdString(),
                                    locale.amText().toStdString(), locale.pmText().toStdString());
    // Qt renders the locale's short date in full, month names included;
    // the time is built by our own rule, without the zone Qt would add.
    return report::timeStamp(locale.toString(d, QLocale::ShortFormat).toStdString(),
                             report::longTimeText(reading, style));
}

std::vector<std::string> toLocalEncoding(const std::vector<std::string>& lines) {
    std::vector<std::string> encoded;
    encoded.reserve(lines.size());
    for (const std::string& line : lines)
        encoded.push_back(QString::fromStdString(line).toLocal8Bit().toStdString());
    return encoded;
}

}  // namespace

void TKV517f1::Timer1Timer(QObject*) {
    // No pass while start-up runs or once the program is ending; the timer
    // keeps its schedule all the same.
    if (!startupEnded_ || Toolkit::endRequested()) return;
    runPass();
}

void TKV517f1::buDoItClick(QObject*) { runPass(); }

void TKV517f1::runPass() {
    // A pass never starts inside another one. Its error box is shown while
    // the pass still counts as running, so ticks behind an open box start
    // nothing and boxes from the loop never pile up.
    if (passRunning_) return;
    passRunning_ = true;
    struct Done {
        bool& running;
        ~Done() { running = false; }
    } done{passRunning_};
    Panel1->hide();
    Toolkit::dispatch([this] { FetchTtureNWriteHTML(); });
}

void TKV517f1::FetchTtureNWriteHTML() {
    const std::string stamp = timeStampNow();
    std::vector<std::string> lines = memoLines(Memo1);
    report::applyPass(lines, RingIndex, stamp, std::nullopt);
    updateMemoLines(Memo1, lines);

    if (OneWireEnabled) {
        // Refuse a text too short for the ring before the sensors are read.
        report::checkPassFits(lines.size(), RingIndex, true);
        FetchNDisplayTture(0);
        FetchNDisplayTture(1);
        // The user may have edited the text while the read-outs waited.
        lines = memoLines(Memo1);
        report::applyPass(
            lines, RingIndex, stamp,
            report::PassReadings{laTture0->text().toStdString(), laTture1->text().toStdString()});
        updateMemoLines(Memo1, lines);
    }

    // A first start writes the settings file and reads none: until the user
    // fills it in there is no report to save, and nothing worth a box. An
    // empty path read from the file is a file that cannot be created.
    if (OutputPath.empty() && !settingsFileRead_) return;
    report::saveReport(toLocalEncoding(lines), OutputPath);
    RingIndex = report::nextRingIndex(RingIndex);
}

void TKV517f1::buOnOffClick(QObject*) {
    if (buOnOff->text() == QStringLiteral("Start Loop")) {
        Timer1.setEnabled(true);
        buOnOff->setText(QStringLiteral("Stop Loop"));
    } else {
        buOnOff->setText(QStringLiteral("Start Loop"));
        Timer1.setEnabled(false);
    }
}

}  // namespace kv517::app
