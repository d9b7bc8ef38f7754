// The start-up sequence: settings, sensor identities, ring and credit line.

#include "adapter/port_session.h"
#include "app/kv517u1.h"
#include "app/memo_lines.h"
#include "app/report/credit.h"
#include "app/report/history.h"
#include "app/toolkit.h"
#include "settings/chip_id.h"
#include "settings/default_settings.h"
#include "settings/keys.h"
#include "settings/number_rule.h"
#include "settings/settings_rules.h"

#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace kv517::app {

namespace {

void showStdMessage(const std::string& text) { Toolkit::showMessage(QString::fromStdString(text)); }

}  // namespace

void TKV517f1::FormCreate(QObject*)
{
    setWindowTitle(QStringLiteral("KV517 25 Aug 06"));
    IniPath = (Toolkit::programFolder() + QStringLiteral("/kv517ini.txt")).toStdString();

    if (!QFileInfo(QString::fromStdString(IniPath)).isFile())
        settings::WriteDefaultSettings(IniPath);
    else
        readSettings();

    RingIndex = 0;
    // The credit line takes the place of the template's placeholder.
    replaceMemoLine(Memo1, report::kCreditLine, QString::fromStdString(report::CreditLine()));
}

void TKV517f1::readSettings()
{
    IniFile = std::make_unique<settings::IniFile>(IniPath);
    // Released however the reading ends.
    struct Release {
        std::unique_ptr<settings::IniFile>& file;
        ~Release() { file.reset(); }
    } release{IniFile};

    WorkText = IniFile->ReadString("adapter", "type", "xx");
    AdapterType = settings::ConvertNumber(WorkText, ValErrorPos);
    if (ValErrorPos != 0) {
        Toolkit::showMessage(QStringLiteral("The adapter type must be a number"));
        Toolkit::requestEnd();
    }

    WorkText = IniFile->ReadString("adapter", "port", "yy");
    AdapterPort = settings::ConvertNumber(WorkText, ValErrorPos);
    if (ValErrorPos != 0) {
        Toolkit::showMessage(QStringLiteral("The adapter port must be a number"));
        Toolkit::requestEnd();
    }

    std::array<bool, 2> chipValid{};
    const std::array<const char*, 2> chipKeys{"0", "1"};
    const std::array<const char*, 2> chipMessages{settings::kFirstChipMessage,
                                                  settings::kSecondChipMessage};
    for (int i = 0; i < 2; ++i) {
        WorkText = IniFile->ReadString("chips", chipKeys[i], "xx");
        chipValid[i] = settings::ChipIdValid(WorkText, showStdMessage);
        if (!chipValid[i]) {
            Toolkit::showMessage(QString::fromLatin1(chipMessages[i]));
            Toolkit::requestEnd();
        }
        ChipId[i] = settings::ChipIdFirst16(WorkText);
    }

    const bool fahrenheit = settings::UnitIsFahrenheit(IniFile->ReadString("units", "tture", "f"));
    (fahrenheit ? rbFahrenheit : rbCelsius)->setChecked(true);

    OutputPath = IniFile->ReadString("output", "pathandname", settings::kDefaultReportPath);
    laOutputFile->setText(QString::fromStdString(OutputPath));
    laOutputFile->adjustSize();

    Timer1.setInterval(settings::TimerIntervalFromFreq(IniFile->ReadInteger("output", "freq", 30)));

    OneWireEnabled = settings::OneWireEnabledFrom(IniFile->ReadString("chips", "1wire enabled", "y"));

    // A serial adapter may be named by its device path rather than its port number.
    const std::string device = IniFile->ReadString("adapter", "device", "");
    if (!device.empty())
        adapter::setPortDevice(static_cast<std::int16_t>(AdapterType), device);

    IniFile.reset();

    for (int i = 0; i < 2; ++i)
        if (chipValid[i])
            settings::ChipIdToRom(ChipId[i], ChipRom[i]);
}

}  // namespace kv517::app
