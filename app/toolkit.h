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

// The toolkit's seams for tests. Each sets its seam for as long as it lives
// and puts back what was there before when it goes.

class ScopedBoxHandler {
  public:
    explicit ScopedBoxHandler(Toolkit::BoxHandler handler);
    ~ScopedBoxHandler();
    ScopedBoxHandler(const ScopedBoxHandler&) = delete;
    ScopedBoxHandler& operator=(const ScopedBoxHandler&) = delete;

  private:
    Toolkit::BoxHandler previous_;
};

class ScopedClock {
  public:
    explicit ScopedClock(std::function<QDateTime()> clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

  private:
    std::function<QDateTime()> previous_;
};

class ScopedLocale {
  public:
    explicit ScopedLocale(const QLocale& locale);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

  private:
    std::optional<QLocale> previous_;
};

// Stands in for the executable's folder.
class ScopedProgramFolder {
  public:
    explicit ScopedProgramFolder(const QString& folder);
    ~ScopedProgramFolder();
    ScopedProgramFolder(const ScopedProgramFolder&) = delete;
    ScopedProgramFolder& operator=(const ScopedProgramFolder&) = delete;

  private:
    QString previous_;
};

// No end request while it lives, whatever came before; one made meanwhile
// is dropped when it goes.
class ScopedEndRequest {
  public:
    ScopedEndRequest();
    ~ScopedEndRequest();
    ScopedEndRequest(const ScopedEndRequest&) = delete;
    ScopedEndRequest& operator=(const ScopedEndRequest&) = delete;

  private:
    bool previous_;
};

}  // namespace kv517::app
