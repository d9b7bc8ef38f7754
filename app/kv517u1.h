#pragma once
// The main window: every control, all of the program's state, and the
// handlers that wire the pure rules to them.

#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "app/loop_timer.h"
#include "settings/ini_file.h"

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace kv517::app {

class TKV517f1 : public QWidget {
  public:
    TKV517f1();
    ~TKV517f1() override;

    QPushButton* buReadTture0;
    QPushButton* buQuit;
    QPushButton* buReadTture1;
    QLabel* laTture0;
    QLabel* laTture1;
    QFrame* paUnits;
    QRadioButton* rbCelsius;
    QRadioButton* rbFahrenheit;
    QLabel* laOutputFile;
    QLabel* laOutTxt;
    QPlainTextEdit* Memo1;
    QPushButton* buDoIt;
    QPushButton* buOnOff;
    LoopTimer Timer1;
    QLabel* laAd;
    QFrame* Panel1;
    QPlainTextEdit* Memo2;

    void FormCreate(QObject* sender);
    void buQuitClick(QObject* sender);
    void buReadTture1Click(QObject* sender);
    void buReadTture0Click(QObject* sender);
    void FetchNDisplayTture(int sensor);
    void buDoItClick(QObject* sender);
    void FetchTtureNWriteHTML();
    void buOnOffClick(QObject* sender);
    void Timer1Timer(QObject* sender);

    // Read access for the report loop's callers and for tests.
    std::uint8_t ringIndex() const { return RingIndex; }
    bool oneWireEnabled() const { return OneWireEnabled; }
    const std::array<std::uint8_t, 8>& chipRom(int i) const { return ChipRom[i]; }
    std::int32_t adapterType() const { return AdapterType; }
    std::int32_t adapterPort() const { return AdapterPort; }
    double currentTture() const { return CurrentTture; }
    bool startupEnded() const { return startupEnded_; }
    void markStartupEnded() { startupEnded_ = true; }
    // The settings file named on the command line; set before FormCreate.
    void useSettingsFile(std::string path) { settingsFile_ = std::move(path); }

  private:
    void buildLayout();
    std::array<bool, 2> readSettings();
    void convertChipIds(const std::array<bool, 2>& chipValid);
    void runPass();

    std::array<std::string, 2> ChipId;
    std::array<std::array<std::uint8_t, 8>, 2> ChipRom{};
    std::array<std::uint8_t, 8> CurrentRom{};
    std::string IniPath;
    std::unique_ptr<settings::IniFile> IniFile;
    std::int32_t AdapterPort = 0;
    std::int32_t AdapterType = 0;
    std::int32_t SessionHandle = 0;
    std::string WorkText;
    std::int32_t ValErrorPos = 0;
    std::uint8_t SessionFailed = 0;
    double CurrentTture = 0.0;
    std::string OutputPath;
    std::uint8_t RingIndex = 0;
    bool OneWireEnabled = false;

    // Ticks are dropped until the start-up sequence has ended, and a pass
    // never starts inside another one.
    bool startupEnded_ = false;
    bool passRunning_ = false;
    std::string settingsFile_;
    // Only a first start (no settings file read) may run without a report path.
    bool settingsFileRead_ = false;
};

// The one main window of the program.
extern TKV517f1* KV517f1;

}  // namespace kv517::app
