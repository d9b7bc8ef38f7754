#pragma once
// Builds the main window headless in a folder of its own, with its boxes
// recorded, the clock and locale pinned and the conversion wait passing at
// once, so tests drive it as a user would.

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adapter/sim/sim_control.h"
#include "app/kv517u1.h"
#include "app/program.h"
#include "app/toolkit.h"
#include "onewire/ticks.h"
#include "support/file_bytes.h"

namespace kv517::test {

// The boxes of a read-out whose session did not start, and of one whose
// reading failed with the read error `code` and the adapter's `result`.
inline const std::string kSessionErrorBox =
    "DMLEstablishSession reported an error. Try again. It may simply be that MicroLan was busy.";

inline std::string readErrorBox(int code, int result) {
    return "Problem encountered reading DS1820. QMV Error: " + std::to_string(code) +
           " , Dallas error: " + std::to_string(result);
}

class WindowHarness {
  public:
    ~WindowHarness() { window.reset(); }

    std::string folder() const { return dir.path().toStdString(); }
    std::string settingsPath() const { return folder() + "/kv517ini.txt"; }

    // Writes the settings file from its lines, CR LF ended.
    void writeSettings(const std::vector<std::string>& lines) const {
        std::ofstream out(settingsPath(), std::ios::binary);
        for (const std::string& line : lines) out << line << "\r\n";
    }

    // A valid file: the adapter section's lines, the two chip identities,
    // the unit and the report (by default beside the settings file).
    void writeSettingsFor(const std::vector<std::string>& adapterLines, const std::string& chip0,
                          const std::string& chip1, const std::string& unit = "c",
                          const std::string& path = "", const std::string& oneWire = "y") const {
        std::vector<std::string> lines{"[adapter]"};
        lines.insert(lines.end(), adapterLines.begin(), adapterLines.end());
        lines.insert(lines.end(),
                     {"[chips]", "0=" + chip0, "1=" + chip1, "1Wire Enabled=" + oneWire, "[units]",
                      "tture=" + unit, "[output]",
                      "pathandname=" + (path.empty() ? reportPath() : path), "freq=1"});
        writeSettings(lines);
    }

    // A valid file on the simulated bus: port type 99, the given port.
    void writeValidSettings(int port, const std::string& unit = "c", const std::string& path = "",
                            const std::string& oneWire = "y") const {
        writeSettingsFor({"type=99", "port=" + std::to_string(port)}, "5E0000071C4A9B28",
                         "A1000800FF3B2C10", unit, path, oneWire);
    }

    std::string reportPath() const { return folder() + "/report.htm"; }

    // `settingsFile`: as if named by --settings.
    app::TKV517f1& start(const std::string& settingsFile = {}) {
        window = std::make_unique<app::TKV517f1>();
        window->useSettingsFile(settingsFile);
        app::startMainWindow(*window);
        return *window;
    }

    // Clicks a button through the toolkit, as a user's click arrives.
    static void click(QPushButton* button) { button->click(); }

    std::string label(int sensor) const {
        return (sensor == 0 ? window->laTture0 : window->laTture1)->text().toStdString();
    }

    std::string line(int n) const {
        const QStringList lines = window->Memo1->toPlainText().split(QLatin1Char('\n'));
        return n < lines.size() ? lines[n].toStdString() : std::string("<no line>");
    }

    std::vector<std::string> boxTexts() const {
        std::vector<std::string> texts;
        for (const app::BoxShown& b : boxes) texts.push_back(b.text.toStdString());
        return texts;
    }

    QTemporaryDir dir;
    std::vector<app::BoxShown> boxes;
    std::function<void(const app::BoxShown&)> onBox;
    QDateTime clock{QDate(2024, 3, 14), QTime(14, 5, 0)};
    std::uint32_t ticks = 0xFFFFF000u;
    // Each reading of the tick count moves it on by 100 ms.
    onewire::ScopedTickSource tickSource{[this] { return ticks += 100; }};

  private:
    sim::ScopedSimulation simulation_;
    app::ScopedEndRequest endRequest_;
    app::ScopedProgramFolder programFolder_{dir.path()};
    app::ScopedBoxHandler boxHandler_{[this](const app::BoxShown& box) {
        boxes.push_back(box);
        if (onBox) onBox(box);
    }};
    app::ScopedClock clock_{[this] { return clock; }};
    app::ScopedLocale locale_{QLocale(QLocale::English, QLocale::UnitedKingdom)};

  public:
    std::unique_ptr<app::TKV517f1> window;
};

}  // namespace kv517::test
