// Reading one sensor into its label.

#include <QLabel>
#include <QRadioButton>

#include "app/kv517u1.h"
#include "app/toolkit.h"
#include "onewire/decode.h"
#include "onewire/read_transaction.h"
#include "onewire/session.h"
#include "report/fixed_text.h"

namespace kv517::app {

namespace {
constexpr double kFailedReading = -999.0;
}

void TKV517f1::buReadTture0Click(QObject*) { FetchNDisplayTture(0); }
void TKV517f1::buReadTture1Click(QObject*) { FetchNDisplayTture(1); }

void TKV517f1::FetchNDisplayTture(int sensor) {
    QLabel* label = sensor == 0 ? laTture0 : laTture1;
    label->setText(QStringLiteral("One moment..."));
    label->adjustSize();
    Toolkit::processMessages();

    // From here to the end of the transaction no events are processed, so
    // a read-out nested at the line above cannot disturb these fields.
    onewire::DMLEstablishSession(AdapterPort, AdapterType, SessionFailed, SessionHandle);
    if (SessionFailed != 0) {
        Toolkit::showMessage(
            QStringLiteral("DMLEstablishSession reported an error. Try again. It may simply be "
                           "that MicroLan was busy."));
        return;
    }

    CurrentRom = ChipRom[sensor];
    std::uint8_t msb = 0;
    std::uint8_t lsb = 0;
    std::uint8_t readError = 0;
    std::int32_t adapterResult = 0;
    onewire::DMLReadTture(msb, lsb, readError, adapterResult, SessionHandle, CurrentRom);

    double tture = 0.0;
    if (readError != 0) {
        Toolkit::showMessage(QStringLiteral("Problem encountered reading DS1820. QMV Error: ") +
                             QString::number(readError) + QStringLiteral(" , Dallas error: ") +
                             QString::number(adapterResult));
        tture = kFailedReading;
    } else {
        // Start-up admits no other family; treat one as a failed reading
        // rather than show a number that means nothing.
        tture = onewire::ttureOfFamily(CurrentRom[0], msb, lsb).value_or(kFailedReading);
    }

    // Stored only now, after the last box, so a read-out nested inside
    // the box cannot overwrite it before it is shown.
    CurrentTture = tture;
    if (rbFahrenheit->isChecked())
        CurrentTture = onewire::CelsiusToFahrenheit(static_cast<float>(CurrentTture));
    label->setText(QString::fromStdString(
        report::fixedText(CurrentTture, Toolkit::decimalSeparator().toStdString())));
    label->adjustSize();
}

}  // namespace kv517::app
