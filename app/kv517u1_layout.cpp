// The window as designed: controls, texts, places, sizes and tab order.

#include <QButtonGroup>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/kv517u1.h"
#include "app/toolkit.h"
#include "report/history.h"

namespace kv517::app {

// Set by the constructor and cleared by the destructor only while it still points at that window.
TKV517f1* KV517f1 = nullptr;

namespace {

const char* const kWelcomeText =
    "Welcome!\n"
    "\n"
    "The first reading of the temperature sensors will \n"
    "occur at the END of the first loop interval. You \n"
    "can force an earlier read with the \"Do once\" \n"
    "button without upsetting the loop.";

const char* const kAdNotice = "Sensor data sheets at www.analog.com";

// Places a button at a fixed pixel rectangle; the parent owns it and deletes it along with itself.
QPushButton* button(QWidget* parent, const char* text, int x, int y, int w, int h) {
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    b->setGeometry(x, y, w, h);
    return b;
}

// Only the position is fixed; adjustSize then sizes the label to its text, so a longer text widens
// it.
QLabel* label(QWidget* parent, const char* text, int x, int y) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}

// Both scroll bars are off, so text past the rectangle stays hidden; without wrap, long lines run
// past the right edge.
QPlainTextEdit* memo(QWidget* parent, const QString& text, bool wrap, int x, int y, int w, int h) {
    auto* m = new QPlainTextEdit(parent);
    m->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m->setPlainText(text);
    m->setGeometry(x, y, w, h);
    return m;
}

}  // namespace

// The layout is built first, so every control exists before a tick or click can reach a handler;
// ticks run Timer1Timer through Toolkit::dispatch with a null sender.
TKV517f1::TKV517f1() {
    buildLayout();
    Timer1.setOnTick([this] { Toolkit::dispatch([this] { Timer1Timer(nullptr); }); });
    KV517f1 = this;
}

TKV517f1::~TKV517f1() {
    if (KV517f1 == this) KV517f1 = nullptr;
}

void TKV517f1::buildLayout() {
    setWindowTitle(QStringLiteral("KV517"));
    // The design's font is rarely installed here; fonts of Arial's metrics
    // come closest to its widths, so the designed sizes still fit the texts.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                QStringLiteral("Arial"), QStringLiteral("Nimbus Sans")});
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    move(23, 65);
    resize(322, 346);

    buReadTture0 = button(this, "Read Tture0", 16, 16, 75, 25);
    buQuit = button(this, "Quit", 208, 16, 89, 25);
    buReadTture1 = button(this, "Read Tture1", 112, 16, 75, 25);
    laTture0 = label(this, "laTture0", 32, 56);
    laTture1 = label(this, "laTture1", 128, 56);

    paUnits = new QFrame(this);
    paUnits->setFrameStyle(QFrame::Panel | QFrame::Raised);
    paUnits->setGeometry(208, 48, 89, 49);
    rbCelsius = new QRadioButton(QStringLiteral("Celsius"), paUnits);
    rbCelsius->setGeometry(8, 8, 73, 17);
    // Both radio buttons share paUnits as parent, so Qt keeps them mutually exclusive; Celsius
    // starts checked.
    rbCelsius->setChecked(true);
    rbFahrenheit = new QRadioButton(QStringLiteral("Fahrenheit"), paUnits);
    rbFahrenheit->setGeometry(8, 24, 73, 17);

    laOutTxt = label(this, "Outputs html to...", 16, 80);
    laOutputFile = label(this, "laOutputFile", 16, 96);
    buDoIt = button(this, "Do Once", 16, 120, 75, 25);
    buOnOff = button(this, "Stop Loop", 104, 120, 75, 25);

    // Memo1 starts with the report template, one template entry per line.
    QStringList lines;
    for (const std::string& line : report::reportTemplate()) lines << QString::fromStdString(line);
    Memo1 = memo(this, lines.join(QLatin1Char('\n')), false, 16, 152, 281, 129);

    // Panel1 is created after Memo1 and inside its rectangle, so it covers Memo1's text with the
    // welcome note.
    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setGeometry(24, 160, 265, 113);
    Memo2 = memo(Panel1, QString::fromLatin1(kWelcomeText), true, 16, 8, 241, 97);

    laAd = new QLabel(QString::fromLatin1(kAdNotice), this);
    laAd->setAlignment(Qt::AlignCenter);
    laAd->setGeometry(16, 296, 281, 13);

    // The chain runs along the top row, then down the window; labels take no focus and are left
    // out.
    setTabOrder(buReadTture0, buQuit);
    setTabOrder(buQuit, buReadTture1);
    setTabOrder(buReadTture1, rbCelsius);
    setTabOrder(rbCelsius, rbFahrenheit);
    setTabOrder(rbFahrenheit, Memo1);
    setTabOrder(Memo1, buDoIt);
    setTabOrder(buDoIt, buOnOff);
    setTabOrder(buOnOff, Memo2);

    // Each click reaches its handler through Toolkit::dispatch, with the clicked button passed as
    // the sender.
    auto click = [this](QPushButton* b, void (TKV517f1::*handler)(QObject*)) {
        QObject::connect(b, &QPushButton::clicked, this,
                         [this, b, handler] { Toolkit::dispatch([&] { (this->*handler)(b); }); });
    };
    click(buReadTture0, &TKV517f1::buReadTture0Click);
    click(buQuit, &TKV517f1::buQuitClick);
    click(buReadTture1, &TKV517f1::buReadTture1Click);
    click(buDoIt, &TKV517f1::buDoItClick);
    click(buOnOff, &TKV517f1::buOnOffClick);
}

// Asks Toolkit to end rather than closing the window here; Timer1Timer starts no pass once the end
// is requested.
void TKV517f1::buQuitClick(QObject*) { Toolkit::requestEnd(); }

}  // namespace kv517::app
