// The start-up sequence: settings, sensor identities, ring and credit line.

#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "app/kv517u1.h"
#include "app/memo_lines.h"
#include "app/settings_location.h"
#include "app/toolkit.h"
#include "onewire/session.h"
#include "report/credit.h"
#include "report/history.h"
#include "settings/chip_id.h"
#include "settings/default_settings.h"
#include "settings/keys.h"
#include "settings/number_rule.h"
#include "settings/settings_rules.h"

namespace kv517::app {

namespace {

// Lets ChipIdValid report its own complaints through the same message box as the rest of the
// start-up.
void showStdMessage(const std::string& text) { Toolkit::showMessage(QString::fromStdString(text)); }

}  // namespace

// With no settings file, defaults are written and nothing is read back this run, so the members
// readSettings fills keep the values they had. In both cases the ring index is reset and the
// credit line placed.
void TKV517f1::FormCreate(QObject*) {
    setWindowTitle(QStringLiteral("KV517 25 Aug 06"));
    IniPath = settingsFilePath(settingsFile_, Toolkit::programFolder().toStdString());

    if (!QFileInfo(QString::fromStdString(IniPath)).isFile())
        settings::WriteDefaultSettings(IniPath);
    else {
        settingsFileRead_ = true;
        // readSettings returns, and so releases IniFile, before convertChipIds runs on its
        // per-chip validity flags.
        convertChipIds(readSettings());
    }

    RingIndex = 0;
    // The credit line takes the place of the template's placeholder.
    replaceMemoLine(Memo1, report::kCreditLine, QString::fromStdString(report::creditLine()));
}

std::array<bool, 2> TKV517f1::readSettings() {
    using namespace settings;
    IniFile = std::make_unique<settings::IniFile>(IniPath);
    // Released however the reading ends, before the identities are converted.
    struct Release {
        // Release holds a reference to the member, so IniFile is reset on every exit from
        // readSettings, exceptions included.
        std::unique_ptr<settings::IniFile>& file;
        ~Release() { file.reset(); }
    } release{IniFile};

    WorkText = IniFile->readString(kSectionAdapter, kKeyType, kTypeDefault);
    AdapterType = convertNumber(WorkText, ValErrorPos);
    // A bad number only requests the end. Reading goes on, and every box shown afterwards closes
    // at once because the end has already been requested.
    if (ValErrorPos != 0) {
        Toolkit::showMessage(QString::fromLatin1(kAdapterTypeMessage));
        Toolkit::requestEnd();
    }

    WorkText = IniFile->readString(kSectionAdapter, kKeyPort, kPortDefault);
    AdapterPort = convertNumber(WorkText, ValErrorPos);
    if (ValErrorPos != 0) {
        Toolkit::showMessage(QString::fromLatin1(kAdapterPortMessage));
        Toolkit::requestEnd();
    }

    std::array<bool, 2> chipValid{};
    const std::array<const char*, 2> chipKeys{kKeyChip0, kKeyChip1};
    const std::array<const char*, 2> chipMessages{kFirstChipMessage, kSecondChipMessage};
    for (int i = 0; i < 2; ++i) {
        WorkText = IniFile->readString(kSectionChips, chipKeys[i], kChipDefault);
        // ChipIdValid may already show its own messages through showStdMessage. A failing identity
        // then adds the chip's own box and the end request.
        chipValid[i] = ChipIdValid(WorkText, showStdMessage);
        if (!chipValid[i]) {
            Toolkit::showMessage(QString::fromLatin1(chipMessages[i]));
            Toolkit::requestEnd();
        }
        // The identity is kept even when it is invalid. Only its conversion to ChipRom is guarded
        // by chipValid.
        ChipId[i] = chipIdFirst16(WorkText);
    }

    const bool fahrenheit =
        unitIsFahrenheit(IniFile->readString(kSectionUnits, kKeyTture, kTtureDefault));
    (fahrenheit ? rbFahrenheit : rbCelsius)->setChecked(true);

    OutputPath = IniFile->readString(kSectionOutput, kKeyPathAndName, kPathAndNameDefault);
    laOutputFile->setText(QString::fromStdString(OutputPath));
    laOutputFile->adjustSize();

    Timer1.setInterval(
        timerIntervalFromFreq(IniFile->readInteger(kSectionOutput, kKeyFreq, kFreqDefault)));

    OneWireEnabled = oneWireEnabledFrom(
        IniFile->readString(kSectionChips, kKeyOneWireEnabled, kOneWireEnabledDefault));

    // A serial adapter may be named by its device path rather than its port number.
    const std::string device = IniFile->readString(kSectionAdapter, kKeyDevice, kDeviceDefault);
    // Only a non-empty device key reaches the adapter; an empty one leaves that setting alone.
    if (!device.empty()) onewire::setAdapterDevice(AdapterType, device);

    return chipValid;
}

// Runs once the settings file has been released.
void TKV517f1::convertChipIds(const std::array<bool, 2>& chipValid) {
    for (int i = 0; i < 2; ++i)
        if (chipValid[i]) settings::chipIdToRom(ChipId[i], ChipRom[i]);
}

}  // namespace kv517::app
