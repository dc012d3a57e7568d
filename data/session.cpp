/*
 * Keeps the operator's city, restaurant, restricted flag and program folder in one Session, made
 * on the first call to session(); only city and restaurant changes emit a signal, and only when
 * some value differs.
 */
#include "session.h"

namespace mivo
{

Session::Session(QObject *parent)
    : QObject(parent)
{
}

void Session::setCity(const QString &id, const QString &name, const QString &cep)
{
    if (id == m_cityId && name == m_cityName && cep == m_cep)
        return;
    m_cityId = id;
    m_cityName = name;
    m_cep = cep;
    Q_EMIT cityChanged();
}

void Session::setRestaurant(const QString &id, const QString &name)
{
    if (id == m_restaurantId && name == m_restaurantName)
        return;
    m_restaurantId = id;
    m_restaurantName = name;
    Q_EMIT restaurantChanged();
}

void Session::setRestricted(bool restricted)
{
    m_restricted = restricted;
}

void Session::setProgramFolder(const QString &folder)
{
    m_programFolder = folder;
}

void Session::reset()
{
    // The flag is cleared before the setters emit, so slots of both signals already see an
    // unrestricted session, and the city signal follows the restaurant one.
    m_restricted = false;
    setRestaurant(QString(), QString());
    setCity(NoCity, QString(), QString());
}

Session &session()
{
    static Session instance;
    return instance;
}

} // namespace mivo
