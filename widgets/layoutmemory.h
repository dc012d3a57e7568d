#pragma once

#include <QObject>
#include <QVariant>

namespace mivo
{

// Where the operator left the windows and the grid columns, per window class, in the layout
// file the settings name (Settings::layoutFile). Every change goes to disk at once: the
// program may end without closing its windows ("Sair").
class LayoutMemory final : public QObject
{
    Q_OBJECT

public:
    static LayoutMemory &instance();

    // Invalid when nothing is remembered or no layout file is set.
    QVariant value(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);

    // Forgets everything ("Restaurar layout"); the open windows and grids go back to their
    // designed layout through `forgotten`.
    void forget();

Q_SIGNALS:
    void forgotten();

private:
    using QObject::QObject;
};

} // namespace mivo
