#pragma once
// The little the program asks of its window toolkit, over Qt: modal boxes
// captioned with the application title, the end request, processing
// pending events, guarded dispatch of handlers, the clock and the user's
// locale. Tests answer boxes and pin the clock and locale through it.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "common/scoped_seam.h"

namespace kv517::app {

enum class BoxKind { Message, Error };

struct BoxShown {
    BoxKind kind;
    QString text;  // as shown: an error's text already carries its full stop
    bool waited;   // false when an end request had already closed it at once
};

class Toolkit {
  public:
    // "kv517" from /x/y/kv517 or KV517.EXE -> "Kv517".
    static QString titleFromProgramPath(const QString& path);
    static void setApplicationTitle(const QString& title);
    static QString applicationTitle();

    // Folder of the running executable, without a trailing slash.
    static QString programFolder();

    // Modal box with the text, an OK button and no icon.
    static void showMessage(const QString& text);
    // The text shown for an error that carries no text of its own.
    static inline const QString kUnexpectedError = QStringLiteral("Unexpected error");
    // The report of an error raised in a handler: text, full stop, stop icon.
    static void showError(const QString& errorText);

    // Runs a handler; an exception escaping it is shown in the error box.
    static void dispatch(const std::function<void()>& handler);

    // The end request: boxes shown from now on close at once, and the
    // message loop ends once the running handler returns. Made before the
    // loop starts, it keeps the loop from running at all.
    static void requestEnd();
    static bool endRequested();

    static void processMessages();

    // Wall clock and locale, pinned by tests.
    static QDateTime now();
    static QLocale locale();
    static QString decimalSeparator();

    // Tests: boxes are handed to this instead of being shown. The handler
    // runs where the box would be open, so it may tick timers or click.
    using BoxHandler = std::function<void(const BoxShown&)>;
};

// The toolkit's seams for tests, each with its scoped form.
// What the seams set (toolkit.cpp); empty means the real thing.
Toolkit::BoxHandler& boxHandlerSeam();
std::function<QDateTime()>& clockSeam();
std::optional<QLocale>& localeSeam();
QString& programFolderSeam();  // stands in for the executable's folder
bool& endRequestSeam();

using ScopedBoxHandler = ScopedSeam<Toolkit::BoxHandler, &boxHandlerSeam>;
using ScopedClock = ScopedSeam<std::function<QDateTime()>, &clockSeam>;
using ScopedLocale = ScopedSeam<std::optional<QLocale>, &localeSeam>;
using ScopedProgramFolder = ScopedSeam<QString, &programFolderSeam>;
// No end request while it lives, whatever came before; one made meanwhile
// is dropped when it goes.
using ScopedEndRequest = ScopedSeam<bool, &endRequestSeam>;

}  // namespace kv517::app
