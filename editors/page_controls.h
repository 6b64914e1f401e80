// What the two parameter pages share: how a box shows a value.
#pragma once

class QLineEdit;
class QString;

namespace kettrik {

// Sets a box's text the way the program writes values: the reader sees its beginning, not
// the tail that a narrow box scrolls to ("1.0255", not ".0255").
void ShowTextFromStart(QLineEdit* box, const QString& text);

} // namespace kettrik
