#pragma once
// The line list of a plain-text control, as the report code addresses it.
//
// Edits made through here are the program's own: they leave no undo step
// (a pass, or the credit line, cannot be undone away) and nothing in the
// control's undo buffer, which over months of passes would otherwise grow
// without end. They drop the undo history of the user's typing before them,
// since those steps would no longer fit the text. The user's typing between
// the program's edits stays undoable.

#include <QString>
#include <string>
#include <vector>

class QPlainTextEdit;

namespace kv517::app {

std::vector<std::string> memoLines(const QPlainTextEdit* memo);
// Replaces line `line` in place, keeping the other lines and the user's
// cursor as they are. A line that does not exist is left alone.
void replaceMemoLine(QPlainTextEdit* memo, int line, const QString& text);
// Writes back the lines that differ from what the control holds.
void updateMemoLines(QPlainTextEdit* memo, const std::vector<std::string>& lines);

}  // namespace kv517::app
