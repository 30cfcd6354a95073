#pragma once
// The results box as assistive tools (screen readers) see it: an editable
// text, read and selected by character offsets into its whole text, told of
// every change and every move of the caret. Nothing here costs anything
// while no such tool is active.

#include <QString>

class QAccessibleEvent;
class TResultsBox;

namespace results_box_accessible {

// Makes Qt's accessibility ask here for every results box; once is enough.
void Install();

// Whether anyone listens: a tool (QAccessible::isActive()) or a listener.
bool Listening();

// What a tool must hear of: the text from `offset` on, `removed` there
// before, became `inserted`; the caret (and the selection) moved. Told only
// while someone listens.
void TextChanged(TResultsBox* box, long offset, const QString& removed, const QString& inserted);
void CaretMoved(TResultsBox* box);

// Where the events go instead of Qt's accessibility, while set: for tests,
// on a platform that has no accessibility of its own.
using Listener = void (*)(QAccessibleEvent* event);
void SetListener(Listener listener);

}  // namespace results_box_accessible
