/*
 * Each call opens a fresh INI QSettings on the layout file the settings name, so a change reaches
 * disk when that temporary goes; with no file named, reads give an invalid value and writes do
 * nothing.
 */
#include "layoutmemory.h"

#include "settings.h"

#include <QSettings>

namespace mivo
{

LayoutMemory &LayoutMemory::instance()
{
    static LayoutMemory memory;
    return memory;
}

QVariant LayoutMemory::value(const QString &key) const
{
    const QString file = settings().layoutFile();
    if (file.isEmpty())
        return {};
    return QSettings(file, QSettings::IniFormat).value(key);
}

void LayoutMemory::setValue(const QString &key, const QVariant &value)
{
    const QString file = settings().layoutFile();
    if (file.isEmpty())
        return;
    QSettings(file, QSettings::IniFormat).setValue(key, value); // written when it goes
}

void LayoutMemory::forget()
{
    const QString file = settings().layoutFile();
    if (!file.isEmpty())
        QSettings(file, QSettings::IniFormat).clear();
    // Emitted even with no layout file, so open windows still return to their designed layout.
    emit forgotten();
}

} // namespace mivo
