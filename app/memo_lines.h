#pragma once
// The line list of a plain-text control, as the report code addresses it.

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
// The program's own edits must not pile up as undo steps over a run of
// months, nor let the user undo a pass (or the credit line) away.
void forgetMemoEdits(QPlainTextEdit* memo);

}  // namespace kv517::app
