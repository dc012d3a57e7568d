#pragma once

class QLineEdit;
class QString;

namespace mivo
{

// For a field's textEdited: the typed letters become capitals, the cursor stays where it
// was and the field's length limit holds.
void upperCaseWhileTyping(QLineEdit *campo, const QString &texto);

} // namespace mivo
