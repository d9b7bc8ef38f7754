#include "app/memo_lines.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <optional>

namespace kv517::app {

namespace {

// With undo off, the document counts the text an edit removes as garbage
// and compacts its buffer now and then; with undo on it keeps every removed
// character for good, even once the undo steps are cleared.
class ProgramEdit {
  public:
    explicit ProgramEdit(QTextDocument* document) : document_(document) {
        document_->setUndoRedoEnabled(false);
    }
    ~ProgramEdit() { document_->setUndoRedoEnabled(true); }
    ProgramEdit(const ProgramEdit&) = delete;
    ProgramEdit& operator=(const ProgramEdit&) = delete;

  private:
    QTextDocument* document_;
};

// Starts the program's edit on the first line that changes.
void replaceLine(QTextDocument* document, int line, const QString& text,
                 std::optional<ProgramEdit>& edit) {
    const QTextBlock block = document->findBlockByNumber(line);
    if (!block.isValid() || block.text() == text) return;
    if (!edit) edit.emplace(document);
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(text);
}

}  // namespace

std::vector<std::string> memoLines(const QPlainTextEdit* memo) {
    std::vector<std::string> lines;
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next())
        lines.push_back(b.text().toStdString());
    return lines;
}

void replaceMemoLine(QPlainTextEdit* memo, int line, const QString& text) {
    std::optional<ProgramEdit> edit;
    replaceLine(memo->document(), line, text, edit);
}

void updateMemoLines(QPlainTextEdit* memo, const std::vector<std::string>& lines) {
    std::optional<ProgramEdit> edit;
    for (std::size_t i = 0; i < lines.size(); ++i)
        replaceLine(memo->document(), static_cast<int>(i), QString::fromStdString(lines[i]), edit);
}

}  // namespace kv517::app
