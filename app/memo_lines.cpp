#include "app/memo_lines.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace kv517::app {

std::vector<std::string> memoLines(const QPlainTextEdit* memo) {
    std::vector<std::string> lines;
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next())
        lines.push_back(b.text().toStdString());
    return lines;
}

void replaceMemoLine(QPlainTextEdit* memo, int line, const QString& text) {
    QTextBlock block = memo->document()->findBlockByNumber(line);
    if (!block.isValid() || block.text() == text) return;
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(text);
}

void updateMemoLines(QPlainTextEdit* memo, const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        replaceMemoLine(memo, static_cast<int>(i), QString::fromStdString(lines[i]));
}

void forgetMemoEdits(QPlainTextEdit* memo) { memo->document()->clearUndoRedoStacks(); }

}  // namespace kv517::app
